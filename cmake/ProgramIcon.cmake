# vantrel_program_icon(<target> <program>)
# On Windows: carries assets/icons/windows/<program>.ico in the program <target> as its icon
# resource named <program>. It is the file's only icon, so Explorer, the task bar and shortcuts
# show it, and platform::use_program_icon("<program>") puts it on the program's own windows.
# Elsewhere the icons come with the desktop entry (vantrel_install_program).
function(vantrel_program_icon target program)
  if(NOT WIN32)
    return()
  endif()
  set(icon ${PROJECT_SOURCE_DIR}/assets/icons/windows/${program}.ico)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "vantrel_program_icon: no icon ${icon}")
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.rc)
  file(CONFIGURE OUTPUT ${resource} CONTENT
    "// Made by cmake/ProgramIcon.cmake: the program's icon, by name.\n${program} ICON \"${icon}\"\n")
  target_sources(${target} PRIVATE ${resource})
  set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${icon})
endfunction()
