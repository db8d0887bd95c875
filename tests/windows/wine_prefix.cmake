# The Wine prefix that the tests run in. Run with WINEPREFIX set, WINE naming wine's program:
#   -DACTION=make   sets the prefix up once (Wine's first start takes a while; later runs find
#                   it ready);
#   -DACTION=close  waits until Wine's server has ended with the last test program, so nothing
#                   of Wine outlives the test display.
get_filename_component(wine_dir "${WINE}" DIRECTORY)
find_program(wineserver NAMES wineserver PATHS ${wine_dir} /usr/lib/wine NO_DEFAULT_PATH)
if(NOT wineserver)
  find_program(wineserver NAMES wineserver REQUIRED)
endif()

if(ACTION STREQUAL "close")
  execute_process(COMMAND ${wineserver} --wait)
  return()
endif()

if(EXISTS "$ENV{WINEPREFIX}/system.reg")
  return()
endif()
execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE failed)
execute_process(COMMAND ${wineserver} --wait)
if(failed OR NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
  message(FATAL_ERROR "Wine could not set up $ENV{WINEPREFIX}")
endif()
