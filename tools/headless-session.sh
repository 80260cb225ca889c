# Sourced by the benchmark scripts: a display and a sound server of their own.
#
# headless_start   starts Xvfb (1920x1080x24) and exports DISPLAY; starts a
#                  PulseAudio server with a null sink and exports PULSE_SERVER,
#                  or leaves it unset when none can be started (HEADLESS_AUDIO
#                  is then 0, else 1). Both stop when the script exits.
# headless_track PID   stops PID too when the script exits.

headless_pids=()
headless_state=""

headless_stop() {
  local pid
  for pid in "${headless_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${headless_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "$headless_state" ] && rm -rf "$headless_state"
}

headless_track() {
  headless_pids+=("$1")
}

headless_start() {
  headless_state="$(mktemp -d /tmp/qoba-headless.XXXXXX)"
  trap headless_stop EXIT

  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$headless_state/display" >"$headless_state/xvfb.log" 2>&1 &
  headless_track $!
  for _ in $(seq 100); do [ -s "$headless_state/display" ] && break; sleep 0.1; done
  if [ ! -s "$headless_state/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$headless_state/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$headless_state/display")"

  local socket="$headless_state/pulse/native"
  mkdir -p "$headless_state/pulse"
  if command -v pulseaudio >/dev/null 2>&1; then
    HOME="$headless_state/pulse" XDG_RUNTIME_DIR="$headless_state/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
      -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
      -L "module-null-sink sink_name=qoba_null rate=48000 channels=2" >"$headless_state/pulse.log" 2>&1 &
    headless_track $!
    for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
  fi
  if [ -S "$socket" ]; then
    export PULSE_SERVER="unix:$socket"
    HEADLESS_AUDIO=1
  else
    echo "no PulseAudio server could be started: no sound device" >&2
    unset PULSE_SERVER
    HEADLESS_AUDIO=0
  fi
}

# Builds qoba and qoba-drive in build/release after installing what is missing.
headless_build() {
  local root="$1"
  "$root/tools/install-deps.sh"
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOBA_BUILD_TESTS=OFF -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build/release" -j 12 --target qoba qoba-drive
}
