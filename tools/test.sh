#!/usr/bin/env bash
# Installs what is missing, builds the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it all; then builds the concurrency
# tests with ThreadSanitizer and runs them again. Tests that need a display
# run under Xvfb when there is none.
#
#   tools/test.sh                 everything, then a stress run and every fuzz target for a short run
#   tools/test.sh -R ZelHeap      only the tests whose names match (passed to ctest)
#
# The whole run ends with a short stress run of the concurrency tests
# (tools/stress.sh: every one 20 times, 10 copies at once, under both sanitizers)
# and the fuzz targets over their corpora (tools/fuzz.sh). QOBA_FUZZ_SECONDS
# sets the fuzz runs' length per target (default 60; 0 skips them), and
# QOBA_STRESS_RUNS the stress runs of each test (default 20; 0 skips them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash tools/install-deps.sh

# A full run from nothing writes about 4 GB here (the two sanitizer trees, the
# fuzz tree and the stress run's logs). The free space is said first, so that a
# build that stops for want of space is explained in the same log.
need_gb=4
# Only a note: a disk whose free space cannot be read stops nothing.
free_gb=$(df -Pk . 2>/dev/null | awk 'NR == 2 { print int($4 / 1048576) }' || true)
if [[ "$free_gb" =~ ^[0-9]+$ ]]; then
  echo "test: ${free_gb} GB free on this disk; a full run from nothing writes about ${need_gb} GB"
  if [ "$free_gb" -lt "$need_gb" ]; then
    echo "test: warning: less free space than a full run from nothing writes; its builds may stop for want of it" >&2
  fi
fi

# QOBA_JOBS limits build and test parallelism (several builds on one machine).
jobs=${QOBA_JOBS:-$(nproc)}
[ "$jobs" -gt 32 ] && jobs=32

run_ctest() {
  local dir=$1; shift
  if [ -z "${DISPLAY:-}" ]; then
    # -noreset: the server keeps its screen configuration between test programs
    # (after a reset, XRandR can list the output without a CRTC for a while).
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  fi
}

export TZ=${QOBA_TEST_TZ:-UTC}
# Mesa's software rasterizer draws on the calling thread: its own worker
# threads are not instrumented, so ThreadSanitizer would report their
# synchronisation as races.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

# CI treats compiler warnings as errors.
werror=OFF
[ -n "${CI:-}" ] && werror=ON

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOBA_SANITIZER=address -DQOBA_BUILD_BENCHMARKS=OFF -DQOBA_WARNINGS_AS_ERRORS=$werror >/dev/null
# The sanitizers' run-time options, as the build tree's configuration states them.
source build/test/qoba-sanitizers.sh
cmake --build build/test -j "$jobs"
run_ctest build/test "$@"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOBA_SANITIZER=thread -DQOBA_BUILD_BENCHMARKS=OFF -DQOBA_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build build/tsan -j "$jobs" --target qoba_concurrency_tests
run_ctest build/tsan -L concurrency "$@"

if [ $# -eq 0 ] && [ "${QOBA_STRESS_RUNS:-20}" -gt 0 ]; then
  QOBA_STRESS_NO_BUILD=1 QOBA_JOBS=$jobs bash tools/stress.sh -n "${QOBA_STRESS_RUNS:-20}" -c "${QOBA_STRESS_COPIES:-10}"
fi
fuzz_seconds=${QOBA_FUZZ_SECONDS:-60}
if [ $# -eq 0 ] && [ "$fuzz_seconds" -gt 0 ]; then
  QOBA_JOBS=$jobs bash tools/fuzz.sh "$fuzz_seconds"
fi
