# `make package`: build/veko5000_<version>_amd64.deb for Debian 12, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veko5000)
set(CPACK_PACKAGE_VENDOR "NILO Traffic Systems")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Test manager for the VEKO-5000 cabinet monitor unit tester")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VEKO-5000 Test Manager drives the VEKO-5000 bench tester, which exercises a traffic cabinet monitor unit.\n"
    "It runs certification and diagnostics tests lap after lap, shows verbose and terse reports, saves them\n"
    "as PDF through report templates, updates the tester's firmware and uploads its log files for support.\n"
    "Also holds the tester simulator veko5000-sim and the command-line tools veko5000-report and veko5000-hex.")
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
# plugins, the fonts the window and the reports are laid out with, the TLS backend's OpenSSL.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, fonts-liberation, libssl3")
# Menu > Manual and the web address open through the desktop's default applications.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
