# The cases of a fast test program run in a few shard processes (gtestrun
# run), each a CTest fixture setup that writes its cases' results; every
# case is still a CTest test of its own (gtestrun check), named as the case,
# that prints the case's output and fails when the case failed.  So `ctest`
# names each failing case, `ctest -R Suite.Case` runs that case's shard
# first, and a test program starts a few times instead of once per case.
#
# The tests are made when CTest starts, from the program's list of cases,
# and made again whenever the program is newer than that list.

set(ZLKVG_TEST_SHARDS 4 CACHE STRING
    "Shard processes per test program whose cases run together")
set(ZLKVG_TEST_SHARD_TIMEOUT 1200 CACHE STRING
    "Seconds one shard process may run before its current case is blamed and stopped")
# A shard keeps a core busy: it takes three of CTest's slots, and `make
# test` gives CTest three slots a core, so that the tests that mostly wait
# on a serial line in real time (one slot each) wait beside the busy ones.
set(ZLKVG_TEST_SHARD_PROCESSORS 3)

# The runner is a small program built without the sanitizers, so that its
# thousand starts cost next to nothing.
add_executable(gtestrun ${CMAKE_CURRENT_LIST_DIR}/gtestrun.cpp)
set_target_properties(gtestrun PROPERTIES
  COMPILE_OPTIONS "${ZLKVG_WARNING_OPTIONS};-O2"
  LINK_OPTIONS ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# zlkvg_add_sharded_tests(<target> ENVIRONMENT <NAME=value>...)
function(zlkvg_add_sharded_tests target)
  cmake_parse_arguments(arg "" "" "ENVIRONMENT" ${ARGN})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/shards)
  file(MAKE_DIRECTORY ${folder})
  set(ctest_file ${folder}/${target}_tests.cmake)
  set(include_file ${folder}/${target}_include.cmake)
  set(program "$<TARGET_FILE:${target}>")
  set(runner "$<TARGET_FILE:gtestrun>")
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${ctest_file}]==]
     OR [==[${program}]==] IS_NEWER_THAN [==[${ctest_file}]==]
     OR [==[${runner}]==] IS_NEWER_THAN [==[${ctest_file}]==]
     OR [==[${include_file}]==] IS_NEWER_THAN [==[${ctest_file}]==])
    execute_process(
      COMMAND [==[${runner}]==] discover ${target} [==[${program}]==] ${ZLKVG_TEST_SHARDS}
              [==[${folder}]==] [==[${ctest_file}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]
              [==[${arg_ENVIRONMENT}]==] ${ZLKVG_TEST_SHARD_TIMEOUT} ${ZLKVG_TEST_SHARD_PROCESSORS}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(WARNING \"The cases of ${target} could not be listed\")
    endif()
  endif()
  include([==[${ctest_file}]==] OPTIONAL)
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  add_dependencies(${target} gtestrun)
endfunction()
