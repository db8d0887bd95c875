# vantrel_install_program(<target> [DESKTOP] [DESTINATION <folder>])
# Installs a program with the files that belong to it: the executable (in bin/, or in
# DESTINATION for a helper that no user starts by name), its manual page docs/man/<target>.1
# where there is one, and with DESKTOP its desktop entry assets/desktop/<target>.desktop and its
# icons assets/icons/<N>x<N>/<target>.png in the hicolor theme.
set(VANTREL_ICON_SIZES 16 32 48)

function(vantrel_install_program target)
  cmake_parse_arguments(ARG "DESKTOP" "DESTINATION" "" ${ARGN})
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${ARG_DESTINATION})
  set(man_page ${PROJECT_SOURCE_DIR}/docs/man/${target}.1)
  if(EXISTS ${man_page})
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(NOT ARG_DESKTOP)
    return()
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/${target}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(px ${VANTREL_ICON_SIZES})
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/${px}x${px}/${target}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps)
  endforeach()
endfunction()
