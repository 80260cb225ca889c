#!/usr/bin/env bash
# Runs every concurrency-labelled test many times, in many copies at once,
# under AddressSanitizer (with UndefinedBehaviorSanitizer) and under
# ThreadSanitizer. Races that show up once in a few hundred runs under load
# show up here.
#
#   tools/stress.sh                     1,000 runs of every test: 40 copies at once, 25 repeats each
#   tools/stress.sh -n 200 -c 20        200 runs of every test, 20 copies at once
#   tools/stress.sh -s address          one sanitizer only (address or thread)
#   tools/stress.sh -f 'ZelSub*'        only the test cases that match (a gtest filter)
#   QOBA_STRESS_PROGRAMS='runtime|composition' tools/stress.sh
#                                       only the test programs whose names match (an extended regex)
#
# Each test program runs once alone first, for its peak memory: at most as
# many copies run at once as fit in three quarters of the memory available
# (the rest start as copies end; the output says how many ran at once).
# Each copy of a test program runs all its test cases, in order, in a fresh
# process per repeat, so every test case runs n times in all (a fresh process
# each time: some tests count process-wide records from zero). A failing copy's
# output is kept under build/stress/ and the script exits non-zero. The
# builds are the ones tools/test.sh makes (build/test, build/tsan); they are
# brought up to date first unless QOBA_STRESS_NO_BUILD is set.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

runs=1000
copies=40
sanitizers="address thread"
filter="*"
while getopts "n:c:s:f:" option; do
  case $option in
    n) runs=$OPTARG ;;
    c) copies=$OPTARG ;;
    s) sanitizers=$OPTARG ;;
    f) filter=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-c copies] [-s address|thread] [-f gtest-filter]" >&2; exit 2 ;;
  esac
done
[ "$copies" -gt "$runs" ] && copies=$runs
repeat=$(( (runs + copies - 1) / copies ))
# Slow generator checks share a program with some of these tests; they race with nothing.
filter="$filter:-*GeneratorTest*"

jobs=${QOBA_JOBS:-$(nproc)}
[ "$jobs" -gt 32 ] && jobs=32
export TZ=${QOBA_TEST_TZ:-UTC}
# As in tools/test.sh: Mesa's software rasterizer draws on the calling thread,
# since ThreadSanitizer sees nothing of its own worker threads' locking.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

# Tests that open windows need a display. Without one, each copy gets an Xvfb
# of its own: copies sharing one X server would see each other's windows
# over theirs and share its pointer and keyboard.
own_displays=
[ -z "${DISPLAY:-}" ] && own_displays=1

# Starts an Xvfb for the calling copy (a subshell) and sets DISPLAY to it;
# the server stops when the copy ends.
start_own_display() {
  local number
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  local server=$!
  trap "kill $server 2>/dev/null; rm -f '$number'" EXIT
  for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
  [ -s "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$number")"
}

build_dir() { [ "$1" = address ] && echo build/test || echo build/tsan; }

if [ -z "${QOBA_STRESS_NO_BUILD:-}" ]; then
  for sanitizer in $sanitizers; do
    dir=$(build_dir "$sanitizer")
    type=Debug
    [ "$sanitizer" = thread ] && type=RelWithDebInfo
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DQOBA_SANITIZER="$sanitizer" -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir" -j "$jobs" --target qoba_concurrency_tests
  done
fi

# The sanitizers' run-time options, as the build trees' configuration states
# them (cmake/QobaSanitizers.cmake), with a small quarantine unless the
# environment sets its own: forty copies with the default one fill the
# machine's memory.
[ -z "${ASAN_OPTIONS:-}" ] && small_quarantine=1 || small_quarantine=
source "$(build_dir "${sanitizers%% *}")/qoba-sanitizers.sh"
[ -n "$small_quarantine" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=16

# The programs that hold concurrency-labelled tests, from CTest's own list.
programs_of() {
  ctest --test-dir "$1" -L concurrency --show-only=json-v1 |
    python3 -c 'import json, sys; print("\n".join(sorted({t["command"][0] for t in json.load(sys.stdin)["tests"]})))'
}

logs=build/stress
rm -rf "$logs"
mkdir -p "$logs"
failed=0
for sanitizer in $sanitizers; do
  dir=$(build_dir "$sanitizer")
  for program in $(programs_of "$dir" | grep -E "${QOBA_STRESS_PROGRAMS:-.}"); do
    name=$sanitizer-$(basename "$program")
    start=$(date +%s)
    # One run alone first, for the program's peak memory: the copies at once
    # are as many as fit in three quarters of the memory now available (a
    # copy that the kernel kills, or that pages for want of memory, proves
    # nothing of the tests). The run counts like any other.
    probe=$top/$logs/$name.probe.log
    if ! (cd "$(dirname "$program")" &&
        { [ -z "$own_displays" ] || start_own_display; } &&
        /usr/bin/time -f "peak %M" -o "$probe.peak" timeout --kill-after=10 600 "$program" --gtest_filter="$filter" --gtest_brief=1) >"$probe" 2>&1; then
      echo "$name: the first run failed (its output: $probe)"
      failed=1
      continue
    fi
    peak=$(sed -n 's/^peak //p' "$probe.peak")
    available=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    at_once=$copies
    if [ -n "$peak" ] && [ "$peak" -gt 0 ]; then
      fit=$(( available * 3 / 4 / peak ))
      [ "$fit" -lt 1 ] && fit=1
      [ "$fit" -lt "$at_once" ] && at_once=$fit
    fi
    rm -f "$probe" "$probe.peak"
    for copy in $(seq "$copies"); do
      # At most at_once copies run; the next one starts as one ends.
      while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
      (cd "$(dirname "$program")" &&
        { [ -z "$own_displays" ] || start_own_display; } &&
        for _ in $(seq "$repeat"); do
          timeout --kill-after=10 600 "$program" --gtest_filter="$filter" --gtest_brief=1 || exit 1
        done >"$top/$logs/$name.$copy.log" 2>&1
        echo $? >"$top/$logs/$name.$copy.status") &
    done
    wait
    bad=0
    for copy in $(seq "$copies"); do
      if [ "$(cat "$logs/$name.$copy.status" 2>/dev/null)" = 0 ]; then
        rm -f "$logs/$name.$copy.log" "$logs/$name.$copy.status"
      else
        bad=$((bad + 1))
      fi
    done
    echo "$name: $copies copies x $repeat repeats, at most $at_once at once (peak ${peak:-?} KB a copy), $bad failed ($(( $(date +%s) - start )) s)"
    [ "$bad" -eq 0 ] || failed=1
  done
done
if [ "$failed" -ne 0 ]; then
  echo "Failures; their output is in $logs/." >&2
  exit 1
fi
echo "Every concurrency test ran $((copies * repeat)) times under: $sanitizers."
