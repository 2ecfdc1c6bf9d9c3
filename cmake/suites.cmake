# quib_add_suite: a Python suite (tests/quibtest/suite.py as its entry point) as CTest tests, the
# one way a suite becomes CTest tests. A long suite runs as several tests side by side, each a
# shard of its cases.
#
#   quib_add_suite(NAME [SHARDS N] [SKIP_RETURN_CODE CODE] [ENVIRONMENT VAR=VALUE...]
#                  COMMAND command...)
#
# SHARDS 1 (the default): one test NAME, the command as given. SHARDS N: N tests NAME_1_of_N
# ... NAME_N_of_N, the command with --shard I/N after it; every case runs in one of them.
# SKIP_RETURN_CODE: the status by which the suite says it cannot run here (77), on every shard,
# for want of a tool (a browser, its driver, a library); with QUIB_TOOLS_REQUIRED (make test, after
# tools/setup --tests has installed them all) that status fails the test instead, so that a tool
# missed or a wrong path to it never passes for a skip. ENVIRONMENT: what every shard runs with.
option(QUIB_TOOLS_REQUIRED "Every tool the tests use is installed: a suite that would skip for want of one fails" OFF)
function(quib_add_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS;SKIP_RETURN_CODE" "COMMAND;ENVIRONMENT")
  if(NOT arg_SHARDS OR arg_SHARDS EQUAL 1)
    set(tests ${name})
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
  else()
    set(tests "")
    foreach(index RANGE 1 ${arg_SHARDS})
      list(APPEND tests ${name}_${index}_of_${arg_SHARDS})
      add_test(NAME ${name}_${index}_of_${arg_SHARDS}
               COMMAND ${arg_COMMAND} --shard ${index}/${arg_SHARDS})
    endforeach()
  endif()
  if(DEFINED arg_SKIP_RETURN_CODE AND NOT QUIB_TOOLS_REQUIRED)
    set_tests_properties(${tests} PROPERTIES SKIP_RETURN_CODE ${arg_SKIP_RETURN_CODE})
  endif()
  if(arg_ENVIRONMENT)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()
