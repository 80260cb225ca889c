# Sourced by the benchmark scripts: a display and a sound server of their own.
#
# headless_start   starts Xvfb (1920x1080x24) and exports DISPLAY and
#                  XAUTHORITY: only clients holding the session's cookie may
#                  connect (the display takes the benchmark's input). Starts a
#                  PulseAudio server with a null sink and exports PULSE_SERVER,
#                  or leaves it unset when none can be started (HEADLESS_AUDIO
#                  is then 0, else 1). Both stop when the script exits; the
#                  session's files live in a private folder removed then.
# headless_track PID   stops PID too when the script exits.
# headless_share USER  lets USER (a player that must not run as root) use the
#                  display and the sound server, and no one else: a private
#                  home for it, exported as HEADLESS_SHARED_HOME, holding a copy
#                  of the cookie as "xauth"; the session folder and the sound
#                  server's socket folder opened to USER's group only.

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

  # The server reads its cookies before it has a display number; the number in its file does not matter.
  local cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && : >"$headless_state/server-auth" && xauth -q -f "$headless_state/server-auth" add :0 . "$cookie")
  Xvfb -displayfd 3 -auth "$headless_state/server-auth" -screen 0 1920x1080x24 -noreset -nolisten tcp \
    3>"$headless_state/display" >"$headless_state/xvfb.log" 2>&1 &
  headless_track $!
  for _ in $(seq 100); do [ -s "$headless_state/display" ] && break; sleep 0.1; done
  if [ ! -s "$headless_state/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$headless_state/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$headless_state/display")"
  (umask 077 && : >"$headless_state/xauth" && xauth -q -f "$headless_state/xauth" add "$DISPLAY" . "$cookie")
  export XAUTHORITY="$headless_state/xauth"

  # The server's own files in one folder, its socket in another (which headless_share may open).
  local socket="$headless_state/sound/native"
  mkdir -m 0700 "$headless_state/pulse" "$headless_state/sound"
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

headless_share() {
  local user="$1" group
  group=$(id -gn "$user")
  HEADLESS_SHARED_HOME="$headless_state/shared-home"
  mkdir -m 0700 "$HEADLESS_SHARED_HOME"
  cp "$XAUTHORITY" "$HEADLESS_SHARED_HOME/xauth"
  chown -R "$user:$group" "$HEADLESS_SHARED_HOME"
  chgrp "$group" "$headless_state" "$headless_state/sound"
  chmod 0710 "$headless_state" "$headless_state/sound"
  export HEADLESS_SHARED_HOME
}

# Builds qoba, qoba-drive and qoba-watch in build/release after installing
# what is missing; QOBA_JOBS limits the build's jobs (default 12).
headless_build() {
  local root="$1"
  "$root/tools/install-deps.sh"
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOBA_BUILD_TESTS=OFF -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build/release" -j "${QOBA_JOBS:-12}" --target qoba qoba-drive qoba-watch
}
