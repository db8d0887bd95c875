# vantrel_add_test(<name> SOURCES ... [LIBRARIES ...] [DEPENDS ...] [DEFINITIONS ...]
#                  [DISCOVERY_MODE PRE_TEST] [DISCOVERY_TIMEOUT seconds] [PROPERTIES ...])
# A GoogleTest program of the tests: the executable, linked with GoogleTest's main, and its
# cases registered with CTest one by one. DEPENDS names what must be built before it runs (the
# modules and programs it starts); DEFINITIONS are its compile definitions; PROPERTIES go to
# every case it registers (RUN_SERIAL, LABELS, TIMEOUT, ENVIRONMENT ...).
function(vantrel_add_test name)
  cmake_parse_arguments(ARG "" "DISCOVERY_MODE;DISCOVERY_TIMEOUT"
                        "SOURCES;LIBRARIES;DEPENDS;DEFINITIONS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(discovery)
  if(ARG_DISCOVERY_MODE)
    list(APPEND discovery DISCOVERY_MODE ${ARG_DISCOVERY_MODE})
  endif()
  if(ARG_DISCOVERY_TIMEOUT)
    list(APPEND discovery DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
  endif()
  if(ARG_PROPERTIES)
    list(APPEND discovery PROPERTIES ${ARG_PROPERTIES})
  endif()
  gtest_discover_tests(${name} ${discovery})
endfunction()
