# Finds FLTK 1.3 by its header and libraries alone. FLTK's own CMake package names every
# program of the toolkit (fluid among them), which a machine with only the -dev package lacks.
# Gives FLTK_FOUND and the imported target FLTK::FLTK: the headers, the core and the image
# library, and Xlib (on X11, FLTK's own header FL/x.H hands out the display and window ids for
# Xlib calls). Link FLTK::FLTK; nothing else is needed.
find_package(X11 QUIET)
find_path(FLTK_INCLUDE_DIR FL/Fl.H)
find_library(FLTK_BASE_LIBRARY NAMES fltk)
find_library(FLTK_IMAGES_LIBRARY NAMES fltk_images)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FLTK REQUIRED_VARS FLTK_BASE_LIBRARY FLTK_IMAGES_LIBRARY FLTK_INCLUDE_DIR
  X11_X11_LIB)
if(FLTK_FOUND AND NOT TARGET FLTK::FLTK)
  add_library(FLTK::FLTK INTERFACE IMPORTED)
  set_target_properties(FLTK::FLTK PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${FLTK_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${FLTK_IMAGES_LIBRARY};${FLTK_BASE_LIBRARY};${X11_X11_LIB}")
endif()
mark_as_advanced(FLTK_INCLUDE_DIR FLTK_BASE_LIBRARY FLTK_IMAGES_LIBRARY)
