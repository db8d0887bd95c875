# The IDE's text formats, without processes or windows: the preferences document, protocol
# lines, the answer reader and dispatcher, the path rule. The fuzz targets build it too.
if(NOT TARGET quillon_formats)
  add_library(quillon_formats STATIC
    ${CMAKE_CURRENT_LIST_DIR}/answer_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compiler_answers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drive_paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol_line.cpp
  )
  target_include_directories(quillon_formats PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(quillon_formats PUBLIC vantrel_platform)
endif()
