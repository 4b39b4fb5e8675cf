# brk_add_test(NAME <target> LABEL <label> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program run in the isolated test environment; each test is one CTest entry.
function(brk_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE brk::platform_testing GTest::gtest GTest::gmock ${T_LIBS} brk_warnings)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  # Real-window tests share one X server: they run one at a time, so no window takes another
  # test's focus or full screen.
  set(serial FALSE)
  if(T_LABEL STREQUAL "xvfb")
    set(serial TRUE)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT 300 RUN_SERIAL ${serial})
endfunction()
