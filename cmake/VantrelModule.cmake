# add_vantrel_module(<target> OUTPUT <FileName> CORE <core library> ENTRY <source>)
# Builds a board module as "<FileName>.dll", exporting exactly the 22 board exports: an ELF
# shared object under the name the hosts expect, or on Windows the DLL itself.
# A web page loads no libraries (it links the boards' cores into its own WebAssembly).
function(add_vantrel_module target)
  if(EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(ARG "" "OUTPUT;CORE;ENTRY" "" ${ARGN})
  add_library(${target} SHARED
    ${PROJECT_SOURCE_DIR}/modules/frame/module_exports.cpp
    ${ARG_ENTRY})
  target_link_libraries(${target} PRIVATE ${ARG_CORE} modules_frame_test_console)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT}
    PREFIX ""
    SUFFIX ".dll"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # In the family's module folder, which hosts search after their own folder.
  install(TARGETS ${target} LIBRARY DESTINATION ${VANTREL_MODULE_DIR})
  if(WIN32)
    # A Windows DLL: the module-definition file names the exports.
    target_sources(${target} PRIVATE ${VANTREL_EXPORTS_DEF})
    # Its own manifest, for the common controls of version 6 in its console.
    target_link_libraries(${target} PRIVATE platform_library_manifest)
    return()
  endif()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${VANTREL_EXPORTS_MAP})
  target_link_options(${target} PRIVATE -Wl,--version-script=${VANTREL_EXPORTS_MAP})
  # Sanitizer runtimes come from the host program, so only plain builds insist on no undefined.
  if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
