#!/usr/bin/env bash
# Plays the same movies with sound in QOBA, in mpv (its X11 output) and in VLC
# (its X11 output), each in a 960x540 window on one Xvfb display, the players
# taking turns: 1080p30 H.264 at each speed and 2160p30 at 1x, SECONDS of movie
# each. Prints per case, side by side, each player's CPU seconds per second of
# movie, the frames shown and missed (read from the window) and the players'
# own counts, the resident memory and threads, with the ratios qoba/VLC and
# qoba/mpv; then the sound's offset to its picture for each player, measured
# outside the players, and QOBA's time from a clip change to its first frame
# (tools/peer_bench.py says how each figure is measured).
#
# Installs what is missing (tools/install-deps.sh, mpv and VLC), builds qoba,
# qoba-drive and qoba-watch in build/release, makes the movies once in the work
# folder, starts Xvfb and a PulseAudio server with a null sink (without one, no
# player gets a sound device and the offset is not measured;
# tools/headless-session.sh) and stops both at the end. VLC refuses to run as
# root: run as root, this makes a system user for it (qoba-peer) when there is
# none and lets that user, alone, use the display and the sound server.
#
#   tools/peer-bench.sh [SECONDS] [SPEEDS]     defaults: 20 and 1,2,4 (of 0.5, 1, 2, 4)
#   QOBA_BENCH_DIR     work folder (default /tmp/qoba-peer-bench)
#   QOBA_BENCH_NICE    runs the players under nice with this value (e.g. -10 as
#                      root, on a machine busy with other work)
#   QOBA_JOBS          the build's jobs (default 12)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
speeds="${2:-1,2,4}"
work="${QOBA_BENCH_DIR:-/tmp/qoba-peer-bench}"
peer_user=qoba-peer

. "$root/tools/headless-session.sh"

headless_build "$root"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# VLC's program, its codecs and sound output, its X11 output.
players=(mpv vlc-bin vlc-plugin-base vlc-plugin-video-output)
missing=()
for p in "${players[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
build="$root/build/release"

peer=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$peer_user" >/dev/null 2>&1; then
    echo "making the system user $peer_user for VLC"
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$peer_user"
  fi
fi

mkdir -p "$work"
headless_start
audio=()
[ "$HEADLESS_AUDIO" = 1 ] && audio=(--audio)
if [ "$(id -u)" -eq 0 ]; then
  headless_share "$peer_user"
  peer=(--peer-user "$peer_user" --peer-home "$HEADLESS_SHARED_HOME")
fi

python3 "$root/tools/peer_bench.py" --qoba "$build/app/qoba" --drive "$build/tools/drive/qoba-drive" \
  --watch "$build/tools/watch/qoba-watch" --work "$work" --seconds "$seconds" --speeds "$speeds" "${audio[@]}" "${peer[@]}"
