# Where each test program writes its GoogleTest XML report; tools/run-tests.sh counts the
# test cases from these files.
set(BRK_TEST_RESULTS_DIR "${PROJECT_BINARY_DIR}/test-results")
# Mesa's compiled shaders, shared by the test programs of the build folder: most of them
# compile the same shaders, and the software rasteriser's compile is costly. A build that takes
# its packs from another (BRK_DATA_FROM) draws the same shaders: it shares that build's cache.
if(BRK_DATA_FROM)
  set(BRK_TEST_SHADER_CACHE "${BRK_DATA_FROM}/mesa-shader-cache")
else()
  set(BRK_TEST_SHADER_CACHE "${PROJECT_BINARY_DIR}/mesa-shader-cache")
endif()

# brk_add_test(NAME <target> LABEL <label> SOURCES <files...> LIBS <targets...> [SHARDS <n>]
#              [COST <seconds>])
# A GoogleTest program run in the isolated test environment. All its tests run in one
# process; SHARDS splits a long program into n processes (GoogleTest's own sharding), which
# CTest runs side by side. Each process is one CTest entry. COST is the program's time in
# seconds on a two-core machine: a fresh build folder has no timings of its own, and CTest
# starts the longest first, so no long one is left running alone at the end.
function(brk_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;SHARDS;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  if(NOT T_COST)
    set(T_COST 1)
  endif()
  math(EXPR shard_cost "${T_COST} / ${T_SHARDS}")
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE brk::platform_testing GTest::gtest GTest::gmock ${T_LIBS} brk_warnings)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test files of one program share their headers: compiled in batches they build quicker.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ${BRK_UNITY} UNITY_BUILD_BATCH_SIZE 32)
  target_compile_options(${T_NAME} PRIVATE ${BRK_TEST_CODE_OPTIONS})
  # Real-window tests share one X server: they run one at a time, so no window takes another
  # test's focus or full screen.
  set(serial FALSE)
  if(T_LABEL STREQUAL "xvfb")
    set(serial TRUE)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${T_NAME})
    if(T_SHARDS GREATER 1)
      set(test ${T_NAME}.${shard})
    endif()
    add_test(NAME ${test} COMMAND ${T_NAME} --gtest_output=xml:${BRK_TEST_RESULTS_DIR}/${test}.xml)
    set_tests_properties(${test} PROPERTIES
      LABELS "${T_LABEL}" TIMEOUT 1800 RUN_SERIAL ${serial} COST ${shard_cost}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard};BRK_SHADER_CACHE=${BRK_TEST_SHADER_CACHE}")
  endforeach()
endfunction()

# brk_add_game_test(NAME <target> FOLDER <folder under tests/game> LABEL <label> [SHARDS <n>]
#                   [COST <seconds>] [LIBS ...])
# A test program of the game: its sources are the folder's .cpp files; it links the game
# with CEGUI's null renderer, exports the Lua API (CEGUI's Lua module binds to it) and knows
# the source tree (BRK_SOURCE_DIR) for the shipped data and the built packs (BRK_PACKS_DIR).
function(brk_add_game_test)
  cmake_parse_arguments(T "" "NAME;FOLDER;LABEL;SHARDS;COST" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/game/${T_FOLDER}/*.cpp)
  brk_add_test(NAME ${T_NAME} LABEL ${T_LABEL} SHARDS ${T_SHARDS} COST ${T_COST} SOURCES ${sources} LIBS game PkgConfig::CEGUI_NULL ${T_LIBS})
  if(TARGET ${T_NAME})
    target_compile_definitions(${T_NAME} PRIVATE BRK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      BRK_PACKS_DIR="${PROJECT_BINARY_DIR}/packs")
    add_dependencies(${T_NAME} packs)
    brk_lua_export_symbols(${T_NAME})
    # Programs with no libraries of their own compile with the same flags: they share one
    # precompiled header.
    if(NOT T_LIBS AND TARGET brk_game_test_pch)
      target_precompile_headers(${T_NAME} REUSE_FROM brk_game_test_pch)
    endif()
  endif()
endfunction()

# The host of the game test programs' shared precompiled header: a program like them, built
# with their flags.
function(brk_add_game_test_pch)
  if(NOT (BRK_UNITY AND BRK_PCH))
    return()
  endif()
  add_executable(brk_game_test_pch ${PROJECT_SOURCE_DIR}/tests/support/GameTestPrecompiled.cpp)
  target_link_libraries(brk_game_test_pch PRIVATE brk::platform_testing GTest::gtest GTest::gmock game
    PkgConfig::CEGUI_NULL brk_warnings)
  target_include_directories(brk_game_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(brk_game_test_pch PRIVATE BRK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRK_PACKS_DIR="${PROJECT_BINARY_DIR}/packs")
  target_compile_options(brk_game_test_pch PRIVATE ${BRK_TEST_CODE_OPTIONS})
  target_precompile_headers(brk_game_test_pch PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/tests/support/GameTestPrecompiled.h>")
endfunction()
