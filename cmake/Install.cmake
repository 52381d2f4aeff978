# `cmake --install build [--prefix P]` puts every file in its FHS place:
#   P/sbin/weekly-report, P/bin/xlstool, their manual pages under P/share/man,
#   the systemd units (P/lib/systemd/system; /lib/systemd/system for P=/usr),
#   the nginx site as an example under P/share/doc/weekly-report/examples,
#   the commented settings file as /etc/weekly-report/weekly-report.toml
#   (P/etc/weekly-report for a prefix other than /usr).
# The manual pages are written by the programs themselves from the tables
# their --help reads.
set(WR_PACKAGE_VERSION "1.0.0" CACHE STRING "Version of the Debian package")
set(CMAKE_INSTALL_DOCDIR "share/doc/weekly-report" CACHE PATH "Documentation of the package")
include(GNUInstallDirs)

set(WR_MANUALS "${CMAKE_BINARY_DIR}/man/weekly-report.8.gz" "${CMAKE_BINARY_DIR}/man/xlstool.1.gz")
add_custom_command(
  OUTPUT ${WR_MANUALS}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
  COMMAND sh -c "'$<TARGET_FILE:weekly-report>' --manual | gzip -9n > '${CMAKE_BINARY_DIR}/man/weekly-report.8.gz'"
  COMMAND sh -c "'$<TARGET_FILE:xlstool>' --manual | gzip -9n > '${CMAKE_BINARY_DIR}/man/xlstool.1.gz'"
  DEPENDS weekly-report xlstool
  COMMENT "Writing the manual pages"
  VERBATIM)
add_custom_target(manuals ALL DEPENDS ${WR_MANUALS})

# The package's change log, as Debian keeps one per package.
configure_file("${CMAKE_SOURCE_DIR}/deploy/debian/changelog.in" "${CMAKE_BINARY_DIR}/debian/changelog" @ONLY)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/debian/changelog.gz"
  COMMAND sh -c "gzip -9n < '${CMAKE_BINARY_DIR}/debian/changelog' > '${CMAKE_BINARY_DIR}/debian/changelog.gz'"
  DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog.gz")
# Everything the install (and so cpack) takes, without the tests and benches.
add_custom_target(package_files DEPENDS weekly-report xlstool manuals package_changelog)

install(TARGETS weekly-report RUNTIME DESTINATION "${CMAKE_INSTALL_SBINDIR}")
install(TARGETS xlstool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The MySQL module, where the database layer looks for it (db/mysql_driver.cpp).
install(TARGETS wr_db_mysql LIBRARY DESTINATION "lib/weekly-report")
install(FILES "${CMAKE_BINARY_DIR}/man/weekly-report.8.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8")
install(FILES "${CMAKE_BINARY_DIR}/man/xlstool.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_SOURCE_DIR}/deploy/nginx/weekly-report.conf"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples/nginx")
install(FILES "${CMAKE_SOURCE_DIR}/deploy/debian/copyright" "${CMAKE_BINARY_DIR}/debian/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The prefix is only known at install time (--prefix): the settings and the
# units' places, and the paths the units name, are chosen then.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(unit_dir \"/lib/systemd/system\")
    set(settings_dir \"/etc/weekly-report\")
  else()
    set(unit_dir \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    set(settings_dir \"\${CMAKE_INSTALL_PREFIX}/etc/weekly-report\")
  endif()
  # Readable by all as shipped (it holds no secret); the package's postinst
  # narrows it to root and the service's group.
  file(INSTALL DESTINATION \"\${settings_dir}\" TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       FILES \"${CMAKE_SOURCE_DIR}/deploy/weekly-report.toml\")
  foreach(unit weekly-report.service weekly-report@.service)
    file(READ \"${CMAKE_SOURCE_DIR}/deploy/\${unit}\" text)
    string(REPLACE \"/usr/local/bin/weekly-report\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SBINDIR}/weekly-report\"
           text \"\${text}\")
    string(REPLACE \"/etc/weekly-report/\" \"\${settings_dir}/\" text \"\${text}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/units/\${unit}\" \"\${text}\")
    file(INSTALL DESTINATION \"\${unit_dir}\" TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES \"${CMAKE_BINARY_DIR}/units/\${unit}\")
  endforeach()
")
