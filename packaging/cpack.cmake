# `make package`: build/veko5000_<version>_amd64.deb for Debian 12, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veko5000)
set(CPACK_PACKAGE_VENDOR "NILO Traffic Systems")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Test manager for the VEKO-5000 cabinet monitor unit tester")
# Lines of at most 79 characters: Debian shows the description in 80 columns, each line indented by one.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VEKO-5000 Test Manager drives the VEKO-5000 bench tester, which exercises a\n"
    "traffic cabinet monitor unit. It runs certification and diagnostics tests lap\n"
    "after lap, shows verbose and terse reports, saves them as PDF through report\n"
    "templates, keeps every run in a test history (SQLite, or a shop's PostgreSQL\n"
    "server), updates the tester's firmware and uploads its log files for support.\n"
    "Also holds the tester simulator veko5000-sim and the command-line tools\n"
    "veko5000-history (the test history for shop systems), veko5000-report and\n"
    "veko5000-hex.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "NILO Traffic Systems <support@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VEKO_WEBSITE_URL}")
# Libraries come from the binaries; what they load at run time does not show there: the window's platform
# plugins, the SVG icon engine that draws the window icon, the fonts the window and the reports are laid out
# with, the TLS backend's OpenSSL, and the SQLite driver of the test history and its spool (Qt only recommends
# it; without it no run is recorded).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, fonts-dejavu-core, fonts-liberation, libssl3, libqt6sql6-sqlite")
# Menu > Manual and the web address open through the desktop's default applications; the manual needs a PDF
# viewer among them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qpdfview | pdf-viewer")
# A test history kept on a shop's PostgreSQL server; the simulator's emulated USB chip (veko5000-sim --usb) runs
# the program under umockdev's preload library.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql, umockdev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
