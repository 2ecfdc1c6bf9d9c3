# quib_add_suite: a Python suite (tests/quibtest/suite.py as its entry point) as CTest tests.
# A long suite runs as several tests side by side, each a shard of its cases.
#
#   quib_add_suite(NAME [SHARDS N] COMMAND command...)
#
# SHARDS 1 (the default): one test NAME, the command as given. SHARDS N: N tests NAME_1_of_N
# ... NAME_N_of_N, the command with --shard I/N after it; every case runs in one of them.
function(quib_add_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "COMMAND")
  if(NOT arg_SHARDS OR arg_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
  else()
    foreach(index RANGE 1 ${arg_SHARDS})
      add_test(NAME ${name}_${index}_of_${arg_SHARDS}
               COMMAND ${arg_COMMAND} --shard ${index}/${arg_SHARDS})
    endforeach()
  endif()
endfunction()
