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
# gets a sound device) and stops both at the end.
#
#   tools/peer-bench.sh [SECONDS] [SPEEDS]     defaults: 20 and 1,2,4
#   QOBA_BENCH_DIR     work folder (default /tmp/qoba-peer-bench)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
speeds="${2:-1,2,4}"
work="${QOBA_BENCH_DIR:-/tmp/qoba-peer-bench}"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
"$root/tools/install-deps.sh"
if ! command -v mpv >/dev/null 2>&1; then
  $sudo apt-get install -y --no-install-recommends mpv
fi

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOBA_BUILD_TESTS=OFF -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j 12 --target qoba qoba-drive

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

pids=()
state="$(mktemp -d /tmp/qoba-peer-bench-run.XXXXXX)"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$state"
}
trap cleanup EXIT

# A display of its own.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.1; done
[ -s "$state/display" ] || { echo "Xvfb did not start"; cat "$state/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$state/display")"

# A sound server with a null sink, when one can be started.
audio=()
socket="$state/pulse/native"
mkdir -p "$state/pulse"
if command -v pulseaudio >/dev/null 2>&1; then
  HOME="$state/pulse" XDG_RUNTIME_DIR="$state/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
    -L "module-null-sink sink_name=qoba_null rate=48000 channels=2" >"$state/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
fi
if [ -S "$socket" ]; then
  export PULSE_SERVER="unix:$socket"
  audio=(--audio)
else
  echo "no PulseAudio server could be started: neither player gets a sound device"
  unset PULSE_SERVER
fi

python3 "$root/tools/peer_bench.py" --qoba "$build/runtime/qoba" --drive "$build/tools/drive/qoba-drive" \
  --folder "$work/movies" --movie "$movie" --seconds "$seconds" --speeds "$speeds" "${audio[@]}"
