#!/bin/sh
# tests/fuzz/run.sh NAME PROGRAM FOLDER [FLAG...]: the fuzz target PROGRAM (fuzz_NAME) for
# QUIB_FUZZ_SECONDS seconds (90 when unset), from its committed seeds (tests/fuzz/corpus/NAME,
# only read) and what earlier runs found (FOLDER/corpus/NAME), FLAGS given to libFuzzer. A
# crash, a sanitizer report, a broken rule or an input running over 10 s fails, its input kept
# in FOLDER/artifacts. libFuzzer's log goes to FOLDER/fuzz_NAME.log, of which a failure shows
# the tail, a success the final stats.
name=$1 program=$2 folder=$3
shift 3
seeds=$(dirname "$0")/corpus/$name
log=$folder/fuzz_$name.log
mkdir -p "$folder/corpus/$name" "$folder/artifacts" || exit 1
if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   "$program" -max_total_time="${QUIB_FUZZ_SECONDS:-90}" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 -artifact_prefix="$folder/artifacts/$name-" "$@" \
     "$folder/corpus/$name" "$seeds" 2>"$log"; then
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed "s/^/fuzz_$name: /"
else
  echo "fuzz_$name failed:"
  tail -40 "$log"
  exit 1
fi
