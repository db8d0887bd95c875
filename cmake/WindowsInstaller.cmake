# The Windows installer, made with NSIS's makensis (Debian package nsis) when it is present:
# build/windows/bin/Vantrel-<version>-Setup.exe. NSIS rather than an .msi from msitools'
# wixl: makensis has 64-bit installer stubs, so the installer runs under 64-bit Wine alone;
# it gives the usual wizard (folder choice, progress) where wixl writes no dialogs; one
# self-contained .exe with a silent mode (/S) and an uninstaller it writes itself. What the
# uninstaller removes is generated from the same list as what is installed, so the two agree.
#
# Installed: every Windows program of the family that this build makes and the two board
# modules. The Start-menu entries show their programs' own icons (cmake/ProgramIcon.cmake).
if(NOT WIN32)
  return()
endif()
# <target> <menu entry's name or -> per program, in the Start menu's order.
set(installer_programs
  lumadex "Lumadex"
  discotrel "Discotrel"
  pixlane "Pixlane"
  quillon "Quillon"
  helmsdeck -
  vantrel-send -)
set(installer_libraries pelmora quistel)

# VANTREL_WINDOWS_FAMILY: the targets that make up an installation (the tests read their import
# tables), whether or not makensis is here to pack them.
set(VANTREL_WINDOWS_FAMILY ${installer_libraries})
foreach(program ${installer_programs})
  if(TARGET ${program})
    list(APPEND VANTREL_WINDOWS_FAMILY ${program})
  endif()
endforeach()

find_program(VANTREL_MAKENSIS makensis)
if(NOT VANTREL_MAKENSIS)
  message(STATUS "makensis not found (Debian package nsis): no Windows installer")
  return()
endif()

# For the installer's test: the installed files' names and the menu entries, "|"-separated.
set(VANTREL_INSTALLED_NAMES "")
set(VANTREL_INSTALLER_MENU "")
set(install_lines "")
set(remove_lines "")
set(menu_lines "")
set(remove_menu_lines "")
set(installed_targets ${installer_libraries})
foreach(library ${installer_libraries})
  string(APPEND install_lines "  File \"$<SHELL_PATH:$<TARGET_FILE:${library}>>\"\n")
  list(APPEND VANTREL_INSTALLED_NAMES $<TARGET_FILE_NAME:${library}>)
  string(APPEND remove_lines "  Delete \"$INSTDIR\\$<TARGET_FILE_NAME:${library}>\"\n")
endforeach()
list(LENGTH installer_programs count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET installer_programs ${i} program)
  list(GET installer_programs ${j} entry)
  if(NOT TARGET ${program})
    continue()
  endif()
  list(APPEND installed_targets ${program})
  string(APPEND install_lines "  File \"$<SHELL_PATH:$<TARGET_FILE:${program}>>\"\n")
  list(APPEND VANTREL_INSTALLED_NAMES $<TARGET_FILE_NAME:${program}>)
  string(APPEND remove_lines "  Delete \"$INSTDIR\\$<TARGET_FILE_NAME:${program}>\"\n")
  if(NOT entry STREQUAL "-")
    set(link "$SMPROGRAMS\\Vantrel\\${entry}.lnk")
    set(installed_program "$INSTDIR\\$<TARGET_FILE_NAME:${program}>")
    string(APPEND menu_lines
      "  CreateShortCut \"${link}\" \"${installed_program}\" \"\" \"${installed_program}\" 0\n")
    string(APPEND remove_menu_lines "  Delete \"${link}\"\n")
    list(APPEND VANTREL_INSTALLER_MENU "${entry}=$<TARGET_FILE_NAME:${program}>")
  endif()
endforeach()

set(files_nsh ${CMAKE_BINARY_DIR}/installer/installed_files.nsh)
file(GENERATE OUTPUT ${files_nsh} CONTENT
"; Made by cmake/WindowsInstaller.cmake from the build's targets.
!macro VANTREL_INSTALL_FILES
${install_lines}!macroend
!macro VANTREL_REMOVE_FILES
${remove_lines}!macroend
!macro VANTREL_MENU_ENTRIES
${menu_lines}!macroend
!macro VANTREL_REMOVE_MENU_ENTRIES
${remove_menu_lines}!macroend
")

set(VANTREL_INSTALLER ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Vantrel-${PROJECT_VERSION}-Setup.exe)
set(installer_script ${CMAKE_CURRENT_LIST_DIR}/windows_installer.nsi)
set(installed_files "")
foreach(target ${installed_targets})
  list(APPEND installed_files $<TARGET_FILE:${target}>)
endforeach()
add_custom_command(OUTPUT ${VANTREL_INSTALLER}
  COMMAND ${VANTREL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DFILES=${files_nsh}
          -DOUTFILE=${VANTREL_INSTALLER} ${installer_script}
  DEPENDS ${installer_script} ${files_nsh} ${installed_files} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Making the Windows installer with makensis"
  VERBATIM)
list(JOIN VANTREL_INSTALLED_NAMES "|" VANTREL_INSTALLED_NAMES)
list(JOIN VANTREL_INSTALLER_MENU "|" VANTREL_INSTALLER_MENU)
add_custom_target(vantrel-setup ALL DEPENDS ${VANTREL_INSTALLER})
add_dependencies(vantrel-setup ${installed_targets})
