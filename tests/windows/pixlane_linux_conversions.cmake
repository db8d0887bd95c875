# The Linux build's pixlane beside the Windows build's:
# - with CONVERSIONS, it converts the picture fixtures as tests/windows/pixlane_conversions.txt
#   lists them, into <case>.linux.swr in FIXTURES, for pixlane.exe to be compared with;
# - with SAVED, it reads back every file pixlane.exe wrote there and finds the picture EXPECTED
#   (an SWR file) in each.
# cmake -DPIXLANE=<Linux pixlane> (-DFIXTURES=<folder> -DCONVERSIONS=<list> | -DSAVED=<folder>
#   -DEXPECTED=<file.swr>) -P this file
function(run_pixlane)
  execute_process(COMMAND ${PIXLANE} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pixlane ${ARGN}: status ${status}: ${errors}")
  endif()
endfunction()

if(DEFINED CONVERSIONS)
  file(STRINGS ${CONVERSIONS} lines REGEX "^[^#]")
  foreach(line IN LISTS lines)
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(POP_FRONT fields case input)
    run_pixlane(${fields} ${FIXTURES}/${input} ${FIXTURES}/${case}.linux.swr)
  endforeach()
  return()
endif()

file(GLOB saved ${SAVED}/*)
list(LENGTH saved count)
if(count LESS 6)
  message(FATAL_ERROR "only ${count} files written by pixlane.exe in ${SAVED}")
endif()
file(READ ${EXPECTED} expected HEX)
set(read_back ${SAVED}/../read-back.swr)
foreach(file IN LISTS saved)
  file(REMOVE ${read_back})
  run_pixlane(${file} ${read_back})
  file(READ ${read_back} got HEX)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${file} reads back as another picture")
  endif()
  message(STATUS "read back: ${file}")
endforeach()
