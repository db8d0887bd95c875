# The family's Debian package (cpack) of what cmake --install installs.

# Each program, module and interface file is installed by the folder that builds it
# (vantrel_install_program, add_vantrel_module, modules/api); this file makes the package.

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Vantrel board modules and programs: LCD and LED boards, console, CD player, picture editor, IDE")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The dependencies are those of the libraries the programs and modules really link, as
# dpkg-shlibdeps (dpkg-dev) reads them at package time, so they follow Debian's own names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
