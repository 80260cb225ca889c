#!/usr/bin/env bash
# A long run by hand (not in CI): QOBA plays a folder of 1-second movies, one
# clip change after another, and its resident memory (VmRSS) is read every
# 0.2 s. The figure at 50 clip changes is the median of the readings over
# changes 40 to 50, the one at the end the median over the last ten changes:
# what a clip holds comes and goes within each clip and the next (a reading
# can land 20 MB above or below the one a second before), so one reading at
# each end would measure where in a clip it fell, not what the run kept. The
# change between the two medians, in %, is printed beside the goal (within
# 5 %), and the single readings at both ends beside it. Progress every 100
# changes; every reading is kept in the work folder (rss-readings.txt: clip
# changes, kB).
#
#   tools/soak.sh [CHANGES] [SPEED]   defaults: 1000 (above 50) and 1 (0.5, 1, 2 or 4)
#   QOBA_BENCH_DIR          work folder (default /tmp/qoba-soak)
#   QOBA_SOAK_RSS_LIMIT_MB  stops the run early above this resident size (default 4096)
#
# Clip changes are read from QOBA's playback statistics (QOBA_PLAYBACK_STATS=2
# prints a line at each new movie); the first movie is not a change.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
changes="${1:-1000}"
speed="${2:-1}"
work="${QOBA_BENCH_DIR:-/tmp/qoba-soak}"
first=50
if ! [[ "$changes" =~ ^[0-9]+$ ]] || [ "$changes" -le "$first" ]; then
  echo "changes: a whole number above $first (the first reading is after $first), not '$changes'" >&2
  exit 2
fi
case "$speed" in
  0.5|1|2|4) ;;
  *) echo "speed: 0.5, 1, 2 or 4, not '$speed'" >&2; exit 2 ;;
esac
limit_mb="${QOBA_SOAK_RSS_LIMIT_MB:-4096}"
if ! [[ "$limit_mb" =~ ^[0-9]+$ ]]; then
  echo "QOBA_SOAK_RSS_LIMIT_MB: a whole number of MB, not '$limit_mb'" >&2
  exit 2
fi
limit_kb=$((limit_mb * 1024))

. "$root/tools/headless-session.sh"
headless_build "$root"
build="$root/build/release"
drive="$build/tools/drive/qoba-drive"

# Twenty 1-second movies (720p30 H.264, AAC), each with its own picture and tone.
mkdir -p "$work/clips"
for i in $(seq -w 1 20); do
  clip="$work/clips/clip-$i.mp4"
  [ -s "$clip" ] && continue
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1280x720:r=30:d=1,hue=h=$((10#$i * 18))" \
    -f lavfi -i "sine=frequency=$((200 + 10#$i * 40)):sample_rate=48000:duration=1" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$clip"
done

headless_start
log="$work/qoba.log"
(cd / && QOBA_PLAYBACK_STATS=2 exec "$build/app/qoba" >/dev/null 2>"$log") &
qoba=$!
headless_track "$qoba"

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$qoba/status"; }
clips() { { grep -o 'qoba-playback-stats .* clips=[0-9]*' "$log" || true; } | tail -n1 | sed 's/.*clips=//'; }

"$drive" wait "QOBA CTRL" 30
"$drive" wait "QOBA 0.2 VIEWER" 30
sleep 2
# Each clip plays its whole second: "at random" (on at start) would start it anywhere in it.
"$drive" click "QOBA CTRL" 252 316
case "$speed" in
  0.5) "$drive" click "QOBA CTRL" 210 427 ;;
  1) ;;
  2) "$drive" click "QOBA CTRL" 302 427 ;;
  4) "$drive" click "QOBA CTRL" 347 427 ;;
esac
echo "before the drop: VmRSS $(rss) kB"
"$drive" drop "QOBA 0.2 VIEWER" "$work/clips"

readings="$work/rss-readings.txt"
: >"$readings"
start=$(date +%s)
seen=0
last_change=$start
rss_first=""
next_report=100
while :; do
  sleep 0.2
  if ! kill -0 "$qoba" 2>/dev/null; then
    echo "qoba ended during the run; the end of its log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  opened=$(clips)
  opened=${opened:-0}
  now=$(date +%s)
  if [ "$opened" -gt "$seen" ]; then
    seen=$opened
    last_change=$now
  elif [ $((now - last_change)) -gt 30 ]; then
    echo "no clip change for 30 s after $((seen - 1)) changes" >&2
    exit 1
  fi
  done_changes=$((seen - 1))
  if [ -z "$rss_first" ] && [ "$done_changes" -ge "$first" ]; then
    rss_first=$(rss)
    echo "after $done_changes clip changes ($((now - start)) s): VmRSS $rss_first kB"
  fi
  if [ "$done_changes" -ge "$next_report" ] && [ "$done_changes" -lt "$changes" ]; then
    echo "  $done_changes changes ($((now - start)) s): VmRSS $(rss) kB"
    next_report=$((next_report + 100))
  fi
  current=$(rss)
  echo "$done_changes $current" >>"$readings"
  if [ "$current" -gt "$limit_kb" ]; then
    echo "stopped early: VmRSS $current kB after $done_changes changes is above the limit" >&2
    break
  fi
  [ "$done_changes" -ge "$changes" ] && break
done

rss_end=$(rss)
echo "after $((seen - 1)) clip changes ($(( $(date +%s) - start )) s): VmRSS $rss_end kB"
if [ -n "$rss_first" ]; then
  last=$((seen - 1))
  # The median of the readings from ten changes before a mark to the mark.
  median() {
    awk -v from="$(($1 - 10))" -v to="$1" '$1 >= from && $1 <= to { print $2 }' "$readings" | sort -n |
      awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2); else print "" }'
  }
  a=$(median "$first")
  b=$(median "$last")
  awk -v a="$a" -v b="$b" -v ra="$rss_first" -v rb="$rss_end" -v first="$first" -v last="$last" 'BEGIN {
    d = 100 * (b - a) / a
    printf "resident memory from %d to %d clip changes (medians over the ten changes before each): %.1f MiB to %.1f MiB, %+.1f %% (goal: within 5 %%): %s\n",
      first, last, a / 1024, b / 1024, d, (d <= 5 && d >= -5) ? "met" : "missed"
    printf "  single readings at %d and %d: %.1f MiB and %.1f MiB, %+.1f %%\n", first, last, ra / 1024, rb / 1024, 100 * (rb - ra) / ra }'
else
  echo "fewer than $first clip changes: no change in resident memory to give" >&2
fi
kill -TERM "$qoba"
status=0
wait "$qoba" || status=$?
echo "qoba ended with status $status"
grep 'qoba-playback-stats' "$log" | tail -n1
