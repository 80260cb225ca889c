#!/usr/bin/env bash
# Builds every fuzz target (fuzz/: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz) and runs each for SECONDS over
# its corpus, all targets at once under nice. Any crash, leak, time-out or
# out-of-memory is a finding: its input is kept in build/fuzz/findings/<target>/
# and the script fails. New inputs the runs find stay in build/fuzz/work/<target>/
# (the committed seeds in fuzz/corpus/ are only read).
#
#   tools/fuzz.sh [SECONDS]      default 60 seconds per target
#
# QOBA_JOBS limits the build's parallelism (as for tools/test.sh);
# QOBA_FUZZ_TARGETS names the targets to run (default: all of them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
jobs=${QOBA_JOBS:-$(nproc)}
[ "$jobs" -gt 32 ] && jobs=32
targets=${QOBA_FUZZ_TARGETS:-"core text url geometry time ports generator"}

bash tools/install-deps.sh

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOBA_SANITIZER=address \
  -DQOBA_BUILD_FUZZERS=ON -DQOBA_BUILD_TESTS=OFF -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
native=()
for t in $targets; do
  [ "$t" != generator ] && native+=("zel_fuzz_$t")
done
[ ${#native[@]} -gt 0 ] && cmake --build "$build" -j "$jobs" --target "${native[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TZ=${QOBA_TEST_TZ:-UTC}

mkdir -p "$build/logs"
pids=()
for t in $targets; do
  work="$build/work/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  log="$build/logs/$t.log"
  options=(-max_total_time="$seconds" -timeout=20 -artifact_prefix="$findings/")
  if [ "$t" = generator ]; then
    nice -n 10 python3 -B fuzz/generator_fuzz.py "${options[@]}" fuzz/corpus/$t >"$log" 2>&1 &
  else
    nice -n 10 "$build/fuzz/zel_fuzz_$t" "${options[@]}" -rss_limit_mb=2048 -print_final_stats=1 \
      "$work" "fuzz/corpus/$t" >"$log" 2>&1 &
  fi
  pids+=("$!:$t")
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  t=${entry#*:}
  log="$build/logs/$t.log"
  if wait "$pid"; then
    runs=$(grep -aoE '^(stat::number_of_executed_units: [0-9]+|Done [0-9]+ runs)' "$log" | grep -oE '[0-9]+' | tail -1 || true)
    echo "fuzz $t: no finding in ${runs:-?} runs (${seconds} s)"
  else
    failed=1
    echo "fuzz $t: FINDING (log: $log, input in $build/findings/$t/)"
    grep -aE 'FINDING|ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -8 | sed 's/^/  /'
  fi
done
exit $failed
