#!/usr/bin/env bash
# Plays the 1080p30 H.264 movie of tools/peer-bench.sh in two or more qoba
# builds alternated run by run, and prints per speed and build the median CPU
# seconds per second of movie and share of frames dropped (tools/qoba_ab.py).
# The builds are release builds made beforehand, e.g. of a change and of its
# base in a second worktree; nothing is built here.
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

mkdir -p "$work/movies"
movie="$work/movies/bench-1080p30.mp4"
length=$(awk -v s="$seconds" 'BEGIN { print int(s * 1.5) + 10 }')
if [ ! -s "$movie" ] || [ "$(cat "$work/movie-length" 2>/dev/null)" != "$length" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1920x1080:r=30:d=$length" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$length" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -c:a aac -b:a 128k -ac 2 -shortest "$movie"
  echo "$length" > "$work/movie-length"
fi

. "$root/tools/headless-session.sh"
headless_start
python3 "$root/tools/qoba_ab.py" --folder "$work/movies" --seconds "$seconds" --speeds "$speeds" --rounds "$rounds" "$@"
