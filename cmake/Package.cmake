# `cpack -G DEB` in the build folder: the Debian package weekly-report, its
# dependencies found by dpkg-shlibdeps from the libraries the programs link,
# with the maintainer scripts of deploy/debian (the service's user, the
# settings as a conffile, the unit enabled but not started on a first
# install and restarted on an upgrade).
set(CPACK_PACKAGE_NAME "weekly-report")
set(CPACK_PACKAGE_VERSION "${WR_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "Weekly report maintainers <maintainers@users.noreply.c-seed-8b2e916c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "team's weekly task report web server")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The members of a service team record and track their weekly tasks in\na paged grid, and export the table as an Excel 97-2003 workbook. The\nserver runs as a systemd service under a user of its own; xlstool looks\ninto and rewrites .xls files.")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "nginx, mariadb-server, prometheus")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/deploy/debian/postinst"
    "${CMAKE_SOURCE_DIR}/deploy/debian/prerm"
    "${CMAKE_SOURCE_DIR}/deploy/debian/postrm"
    "${CMAKE_SOURCE_DIR}/deploy/debian/conffiles")
# Only the programs and the deployment files, not the tests and benches.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
