#!/usr/bin/env bash
# Plays the same 1080p30 H.264 movie with sound for 20 s of movie at 1x, 2x
# and 4x in QOBA and in mpv (its X11 and its OpenGL outputs), one after the
# other on one Xvfb display, and prints per speed the frames each showed and
# dropped and its CPU seconds per second of movie, side by side; then QOBA's
# time from a clip change to its first frame shown (tools/peer_bench.py).
#
# Installs what is missing (tools/install-deps.sh, and mpv), builds qoba and
# qoba-drive in build/release, makes the movie once in the work folder, starts
# Xvfb and a PulseAudio server with a null sink (without one, neither player
# gets a sound device; tools/headless-session.sh) and stops both at the end.
#
#   tools/peer-bench.sh [SECONDS] [SPEEDS]     defaults: 20 and 1,2,4
#   QOBA_BENCH_DIR     work folder (default /tmp/qoba-peer-bench)
#   QOBA_BENCH_NICE    runs both players under nice with this value (e.g. -10 as
#                      root, on a machine busy with other work)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
speeds="${2:-1,2,4}"
work="${QOBA_BENCH_DIR:-/tmp/qoba-peer-bench}"

. "$root/tools/headless-session.sh"

headless_build "$root"
if ! command -v mpv >/dev/null 2>&1; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get install -y --no-install-recommends mpv
fi
build="$root/build/release"

# The movie: long enough for the stretch at 4x and the time to its first frame.
mkdir -p "$work/movies"
movie="$work/movies/bench-1080p30.mp4"
length=$(awk -v s="$seconds" 'BEGIN { print int(s * 1.5) + 10 }')
if [ ! -s "$movie" ] || [ "$(cat "$work/movie-length" 2>/dev/null)" != "$length" ]; then
  echo "making $length s of 1080p30 H.264 with AAC sound in $movie"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1920x1080:r=30:d=$length" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$length" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -c:a aac -b:a 128k -ac 2 -shortest "$movie"
  echo "$length" > "$work/movie-length"
fi

headless_start
audio=()
[ "$HEADLESS_AUDIO" = 1 ] && audio=(--audio)

python3 "$root/tools/peer_bench.py" --qoba "$build/runtime/qoba" --drive "$build/tools/drive/qoba-drive" \
  --folder "$work/movies" --movie "$movie" --seconds "$seconds" --speeds "$speeds" "${audio[@]}"
