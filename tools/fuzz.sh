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
# QOBA_FUZZ_TARGETS names the targets to run (default: all of them). The
# targets that draw (hap, image, scene) use a surfaceless OpenGL context when
# there is no display. QOBA_FUZZ_RUNS=N makes it a long run instead: N
# executions of each target, in several processes (see below).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
jobs=${QOBA_JOBS:-$(nproc)}
[ "$jobs" -gt 32 ] && jobs=32
targets=${QOBA_FUZZ_TARGETS:-"core text url geometry time ports generator movie hap edid drop image scene"}

bash tools/install-deps.sh

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOBA_SANITIZER=address \
  -DQOBA_BUILD_FUZZERS=ON -DQOBA_BUILD_TESTS=OFF -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
native=()
for t in $targets; do
  [ "$t" != generator ] && native+=("zel_fuzz_$t")
done
[ ${#native[@]} -gt 0 ] && cmake --build "$build" -j "$jobs" --target "${native[@]}"

# The sanitizers' run-time options, as the build tree's configuration states
# them; libFuzzer reports what AddressSanitizer finds itself, so it is not
# made to abort.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
source "$build/qoba-sanitizers.sh"
export TZ=${QOBA_TEST_TZ:-UTC}

mkdir -p "$build/logs"
# In a long run each process keeps to one processor of those this script may
# use, in turn: the libraries that size their thread pools by the processors
# they see (FFmpeg's decoders) then start one thread, not one per processor,
# for each input, which makes the movie target about twice as fast, and the
# processes don't crowd each other. On one processor the leak check after an
# input now and then misses the pointer a pool thread holds at that moment
# and reports its object (not so on its own: each such input, run again,
# leaks nothing), so a long run checks for leaks when each process ends
# instead, over all of its inputs.
read -r -a cpus <<<"$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
# One process of target $1 (worker $2) with options "${@:3}"; its log is $build/logs/<target>[.<worker>].log.
# With `cpu` set, it keeps to that processor.
run_one() {
  local t=$1 w=$2; shift 2
  local log="$build/logs/$t${w:+.$w}.log" work="$build/work/$t"
  local pin=()
  [ -n "${cpu:-}" ] && pin=(taskset -c "$cpu")
  if [ "$t" = generator ]; then
    nice -n 10 "${pin[@]}" python3 -B fuzz/generator_fuzz.py "$@" ${w:+-seed=$((w + 1))} fuzz/corpus/$t >"$log" 2>&1
  else
    nice -n 10 "${pin[@]}" "$build/fuzz/zel_fuzz_$t" "$@" -rss_limit_mb=2048 -print_final_stats=1 "$work" "fuzz/corpus/$t" >"$log" 2>&1
  fi
}

# QOBA_FUZZ_RUNS (a long run): that many executions of each target, shared
# among QOBA_FUZZ_WORKERS processes (default 4) on the target's work folder;
# the figures of each target are said at the end.
runs=${QOBA_FUZZ_RUNS:-}
workers=${QOBA_FUZZ_WORKERS:-4}
started=$(date +%s)
pids=()
for t in $targets; do
  findings="$build/findings/$t"
  mkdir -p "$build/work/$t" "$findings"
  if [ -n "$runs" ]; then
    for w in $(seq 1 "$workers"); do
      cpu=${cpus[$((${#pids[@]} % ${#cpus[@]}))]} run_one "$t" "$w" -runs=$(( (runs + workers - 1) / workers )) -detect_leaks=0 -timeout=20 -artifact_prefix="$findings/" &
      pids+=("$!:$t:$w")
    done
  else
    run_one "$t" "" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$findings/" &
    pids+=("$!:$t:")
  fi
done

failed=0
declare -A found done_runs
for entry in "${pids[@]}"; do
  IFS=: read -r pid t w <<<"$entry"
  log="$build/logs/$t${w:+.$w}.log"
  if wait "$pid"; then
    n=$(grep -aoE '^(stat::number_of_executed_units: [0-9]+|Done [0-9]+ runs)' "$log" | grep -oE '[0-9]+' | tail -1 || true)
    done_runs[$t]=$(( ${done_runs[$t]:-0} + ${n:-0} ))
  else
    failed=1
    found[$t]=1
    echo "fuzz $t: FINDING (log: $log, input in $build/findings/$t/)"
    grep -aE 'FINDING|ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -8 | sed 's/^/  /'
  fi
done
elapsed=$(( $(date +%s) - started ))
for t in $targets; do
  [ -n "${found[$t]:-}" ] && continue
  if [ -n "$runs" ]; then
    # Coverage: the largest a worker reached (they share one corpus).
    cov=$(cat "$build/logs/$t".*.log | grep -aoE 'cov: [0-9]+ ft: [0-9]+' | sort -t' ' -k2,2n | tail -1 || true)
    # Executions a second: each worker's own (its runs over its time), added up.
    # (libFuzzer says it in its statistics; the generator's fuzzer only as runs in seconds.)
    rate=$(awk 'FNR == 1 { if (seen || done) r += seen ? stat : done; seen = 0; done = 0 }
      /^stat::average_exec_per_sec:/ { seen = 1; stat = $2 }
      /^Done [0-9]+ runs in [0-9]+ second/ { if ($5 > 0) done = $2 / $5 }
      END { r += seen ? stat : done; printf "%d", r }' "$build/logs/$t".*.log)
    echo "fuzz $t: no finding in ${done_runs[$t]} runs, $rate a second in $workers processes${cov:+, $cov} (stage $elapsed s)"
  else
    echo "fuzz $t: no finding in ${done_runs[$t]:-?} runs (${seconds} s)"
  fi
done
exit $failed
