# Installing the family (cmake --install) and its Debian package (cpack).

# Programs, and the host that drives a module from a script.
foreach(program lumadex discotrel pixlane quillon helmsdeck vantrel-send)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The board modules in the family's module folder, which hosts search after their own folder,
# and the programs' own helpers that no user starts by name.
foreach(module pelmora quistel)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${VANTREL_MODULE_DIR})
  endif()
endforeach()
if(TARGET pixlane-window)
  install(TARGETS pixlane-window RUNTIME DESTINATION ${VANTREL_MODULE_DIR})
endif()

# The module interface for outside hosts, found through pkg-config.
install(FILES ${PROJECT_SOURCE_DIR}/modules/api/vantrel_module.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantrel)
# The prefix is found from the file's own folder: the Debian package installs below /usr while
# a plain build is configured for /usr/local, and DESTDIR staging moves it once more.
file(RELATIVE_PATH VANTREL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VANTREL_PC_TO_PREFIX "${VANTREL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vantrel-module.pc.in
               ${PROJECT_BINARY_DIR}/vantrel-module.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantrel-module.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Manual pages, desktop entries and their icons, as far as they exist.
file(GLOB man_pages ${PROJECT_SOURCE_DIR}/docs/man/*.1)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB desktop_entries ${PROJECT_SOURCE_DIR}/assets/desktop/*.desktop)
install(FILES ${desktop_entries} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(px 16 32 48)
  file(GLOB icons ${PROJECT_SOURCE_DIR}/assets/icons/${px}x${px}/*.png)
  install(FILES ${icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps)
endforeach()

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
