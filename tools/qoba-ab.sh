#!/usr/bin/env bash
# Plays the 1080p30 H.264 movie of tools/peer-bench.sh in two or more qoba
# builds alternated run by run, and prints per speed and build the median CPU
# seconds per second of movie, share of frames dropped, resident memory and
# threads (tools/qoba_ab.py).
# The builds are release builds made beforehand, e.g. of a change and of its
# base in a second worktree; nothing is built here. The stretch is measured by
# this tree's qoba-watch (build/release, as tools/peer-bench.sh builds it).
#
#   tools/qoba-ab.sh [SECONDS] [SPEEDS] [ROUNDS] NAME=BUILD_DIR NAME=BUILD_DIR ...
#                    defaults: 20, 1 and 5
#   QOBA_BENCH_DIR   work folder (default /tmp/qoba-ab)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
speeds="${2:-1}"
rounds="${3:-5}"
shift 3 || { echo "usage: $0 SECONDS SPEEDS ROUNDS NAME=BUILD_DIR..." >&2; exit 2; }
work="${QOBA_BENCH_DIR:-/tmp/qoba-ab}"

watch="$root/build/release/tools/watch/qoba-watch"
if [ ! -x "$watch" ]; then
  echo "qoba-ab: $watch is missing: tools/peer-bench.sh builds it, or cmake --build build/release --target qoba-watch" >&2
  exit 1
fi
mkdir -p "$work"

. "$root/tools/headless-session.sh"
headless_start
python3 "$root/tools/qoba_ab.py" --work "$work" --watch "$watch" --seconds "$seconds" --speeds "$speeds" --rounds "$rounds" "$@"
