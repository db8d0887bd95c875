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

if(NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
  execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE failed)
  execute_process(COMMAND ${wineserver} --wait)
  if(failed OR NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
    message(FATAL_ERROR "Wine could not set up $ENV{WINEPREFIX}")
  endif()
endif()

# The test display has no window manager, and Wine waits two seconds at the end of each managed
# window (one with a caption) for a withdrawal that never comes. Programs that open and close
# hundreds of board windows get them unmanaged.
set(unmanaged_programs windows_module_lifetime_tests.exe)
set(user_settings "")
if(EXISTS "$ENV{WINEPREFIX}/user.reg")
  file(READ "$ENV{WINEPREFIX}/user.reg" user_settings)
endif()
foreach(program ${unmanaged_programs})
  set(key "Software\\\\Wine\\\\AppDefaults\\\\${program}\\\\X11 Driver")  # as user.reg writes it
  string(FIND "${user_settings}" "${key}" found)
  if(found EQUAL -1)
    execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\AppDefaults\\${program}\\X11 Driver"
                            /v Managed /d N /f
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Wine could not take the window settings of ${program}")
    endif()
    execute_process(COMMAND ${wineserver} --wait)
  endif()
endforeach()
