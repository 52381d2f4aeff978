# Every dependency comes from Debian 12 packages (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(SQLite3 REQUIRED)
# ICU: East Asian widths for auto-fit; NFKC, case folding and scripts of user names.
find_package(ICU REQUIRED COMPONENTS uc i18n)
# Beast and Asio: the HTTP transport, header-only.
find_package(Boost 1.74 REQUIRED)

# cpp-httplib is a compiled library on Debian: its pkg-config flags change the
# layout of its types, so it must always be used through this target.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# nettle: RC4, MD5 and SHA-1 of encrypted workbooks.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)

# SOCI 4.0.3 ships neither a CMake config nor a .pc file.
find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
find_library(SOCI_CORE_LIBRARY soci_core REQUIRED)
find_library(SOCI_SQLITE3_LIBRARY soci_sqlite3 REQUIRED)
find_library(SOCI_MYSQL_LIBRARY soci_mysql REQUIRED)
add_library(SOCI::core UNKNOWN IMPORTED)
set_target_properties(SOCI::core PROPERTIES
  IMPORTED_LOCATION "${SOCI_CORE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${SOCI_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "Threads::Threads;${CMAKE_DL_LIBS}")
add_library(SOCI::sqlite3 UNKNOWN IMPORTED)
set_target_properties(SOCI::sqlite3 PROPERTIES
  IMPORTED_LOCATION "${SOCI_SQLITE3_LIBRARY}"
  INTERFACE_LINK_LIBRARIES "SOCI::core;SQLite::SQLite3")
add_library(SOCI::mysql UNKNOWN IMPORTED)
set_target_properties(SOCI::mysql PROPERTIES
  IMPORTED_LOCATION "${SOCI_MYSQL_LIBRARY}"
  INTERFACE_LINK_LIBRARIES "SOCI::core;PkgConfig::MARIADB")

# The executables allocate through mimalloc in place of glibc's malloc: a sheet
# is hundreds of thousands of small cell records, and mimalloc serves them
# with less time and memory. Linking its shared library replaces malloc for
# the whole process. Sanitizer and fuzz builds keep their own allocator.
if(NOT WR_SANITIZE AND NOT WR_FUZZ)
  find_package(mimalloc REQUIRED)
endif()
function(wr_use_fast_allocator target)
  if(TARGET mimalloc)
    target_link_libraries(${target} PRIVATE mimalloc)
  endif()
endfunction()
