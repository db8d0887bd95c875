# The board exports' names, read from the one X-macro list in the module interface header, so
# the linker's export list can never differ from what the modules define and hosts bind.
set(VANTREL_MODULE_HEADER ${PROJECT_SOURCE_DIR}/modules/frame/vantrel_module.h)

# vantrel_module_export_names(<out var>): the names in the list's order.
function(vantrel_module_export_names out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VANTREL_MODULE_HEADER})
  file(READ ${VANTREL_MODULE_HEADER} header)
  # The macro's body: its first line and every line continued by a backslash.
  string(REGEX MATCH "#define VANTREL_MODULE_EXPORTS\\(X\\)([^\n\\\\]*\\\\\n)*[^\n]*" body "${header}")
  string(REGEX MATCHALL "X\\([a-z]+," entries "${body}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "X\\(([a-z]+)," "\\1" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "No exports found in ${VANTREL_MODULE_HEADER}")
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# vantrel_module_def_file(<out var>): writes the Windows module-definition file that exports
# exactly the listed names, undecorated, and answers its path.
function(vantrel_module_def_file out)
  vantrel_module_export_names(names)
  set(text "; Generated from vantrel_module.h: the board exports, nothing else.\nEXPORTS\n")
  foreach(name ${names})
    string(APPEND text "  ${name}\n")
  endforeach()
  set(def ${PROJECT_BINARY_DIR}/vantrel_module.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)
  set(${out} ${def} PARENT_SCOPE)
endfunction()
