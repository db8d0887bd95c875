# Makes the Wine prefix that the tests run in, once: Wine's first start sets it up, which
# takes a while; later runs find it ready. Run with WINEPREFIX set.
if(EXISTS "$ENV{WINEPREFIX}/system.reg")
  return()
endif()
get_filename_component(wine_dir "${WINE}" DIRECTORY)
find_program(wineserver NAMES wineserver PATHS ${wine_dir} /usr/lib/wine NO_DEFAULT_PATH)
execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE failed)
if(wineserver)
  execute_process(COMMAND ${wineserver} --wait)
endif()
if(failed OR NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
  message(FATAL_ERROR "Wine could not set up $ENV{WINEPREFIX}")
endif()
