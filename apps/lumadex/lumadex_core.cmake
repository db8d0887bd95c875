# The console's logic: plain C++ without OS or toolkit includes. Included by the program and,
# in builds without the programs (ThreadSanitizer), by its tests.
if(NOT TARGET lumadex_core)
  set(dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(lumadex_core STATIC
    ${dir}/board_output.cpp
    ${dir}/command_fields.cpp
    ${dir}/console.cpp
    ${dir}/cursor_blinker.cpp
    ${dir}/line_input.cpp
    ${dir}/module_file_name.cpp
    ${dir}/picture_editing.cpp
    ${dir}/swr_picture.cpp
  )
  target_include_directories(lumadex_core PUBLIC ${dir})
  target_link_libraries(lumadex_core PUBLIC Threads::Threads)
endif()
