#!/usr/bin/env python3
"""Plays one movie for the same stretch of movie time at several speeds in
qoba and in mpv (its X11 and its OpenGL output), one after another on the
display of $DISPLAY, and prints per speed the frames each showed and dropped
and the CPU time each spent per second of movie, side by side; then qoba's
time from a clip change to its first frame shown.

Run by tools/peer-bench.sh, which builds qoba and qoba-drive, makes the movie
and starts the display and the sound server; see there.

qoba's figures are its own (QOBA_PLAYBACK_STATS=1, printed at exit): frames
shown in the viewer, frames handed out that were never drawn, frames its
player passed over because no display refresh would have shown them, and the
movie time the shown frames span. mpv's: frames advanced (estimated-frame-number)
less those its output and its decoder dropped (frame-drop-count,
decoder-frame-drop-count), read over its IPC socket. CPU time is the process's
user and system time from /proc/<pid>/stat, from just before the folder is
dropped (qoba) or the first frame (mpv) to the end of the stretch, divided by
the movie seconds played.
"""

import argparse
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

VIEWER = "QOBA 0.2 VIEWER"
CONTROLS = "QOBA CTRL"
# Points in the control window (pixels from its top-left corner, at its first size of 960x540).
SPEED_BUTTONS = {0.5: (210, 427), 1: (257, 427), 2: (302, 427), 4: (347, 427)}
AT_RANDOM_TOGGLE = (252, 316)  # on when qoba starts: each clip would start at a random time
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of every thread of the process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def niced(command):
    """`command` under nice when QOBA_BENCH_NICE is set (e.g. -10, as root: the players ahead of other load)."""
    value = os.environ.get("QOBA_BENCH_NICE")
    return ["nice", "-n", value, *command] if value else command


def drive(tool, *arguments):
    subprocess.run([tool, *map(str, arguments)], check=True, timeout=60)


def stop(process, timeout=30):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def run_qoba(options, speed, env):
    """One run of qoba: speed set, folder dropped, the stretch played; its figures."""
    with tempfile.TemporaryFile(mode="w+") as log:
        process = subprocess.Popen(niced([options.qoba]), cwd="/", stdout=subprocess.DEVNULL, stderr=log,
                                   env=dict(env, QOBA_PLAYBACK_STATS="1"))
        try:
            drive(options.drive, "wait", CONTROLS, 30)
            drive(options.drive, "wait", VIEWER, 30)
            time.sleep(2)  # the windows fade in and lay out their widgets
            drive(options.drive, "click", CONTROLS, *AT_RANDOM_TOGGLE)
            drive(options.drive, "click", CONTROLS, *SPEED_BUTTONS[speed])
            time.sleep(0.5)
            cpu_before = cpu_seconds(process.pid)
            drive(options.drive, "drop", VIEWER, options.folder)
            # Half a second more than the stretch takes covers the clip change to its first frame.
            time.sleep(options.seconds / speed + 0.5)
            cpu = cpu_seconds(process.pid) - cpu_before
        finally:
            status = stop(process)
        log.seek(0)
        text = log.read()
    line = next((l for l in text.splitlines() if l.startswith("qoba-playback-stats ")), None)
    if status != 0 or line is None:
        sys.stderr.write(text[-4000:])
        raise SystemExit(f"qoba ended with status {status} and {'no' if line is None else 'a'} statistics line")
    stats = {key: float(value) for key, value in re.findall(r"(\w+)=([0-9.]+)", line)}
    movie = stats["shown_movie_seconds"]
    return {
        "shown": int(stats["shown"]),
        "dropped": int(stats["dropped"]),
        "skipped": int(stats.get("skipped", 0)),
        "movie": movie,
        "cpu": cpu / movie if movie > 0 else float("nan"),
        "first_frame_ms": stats["first_frame_ms_last"] if stats["clips_shown"] else float("nan"),
        "clips": int(stats["clips"]),
    }


class MpvIpc:
    def __init__(self, path, deadline):
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX)
                self.socket.connect(path)
                break
            except OSError:
                self.socket.close()
                if time.monotonic() > deadline:
                    raise SystemExit("mpv opened no IPC socket")
                time.sleep(0.02)
        self.buffer = b""
        self.request = 0

    def get(self, name):
        self.request += 1
        self.socket.sendall(json.dumps({"command": ["get_property", name], "request_id": self.request}).encode() + b"\n")
        while True:
            while b"\n" not in self.buffer:
                chunk = self.socket.recv(65536)
                if not chunk:
                    raise SystemExit("mpv closed its IPC socket")
                self.buffer += chunk
            message, self.buffer = self.buffer.split(b"\n", 1)
            reply = json.loads(message)
            if reply.get("request_id") == self.request:
                return reply.get("data")

    def quit(self):
        try:
            self.socket.sendall(b'{"command":["quit"]}\n')
        except OSError:
            pass
        self.socket.close()


def run_mpv(options, speed, output, env):
    """One run of mpv with output `output`: the stretch played at `speed`; its figures."""
    folder = tempfile.mkdtemp(prefix="qoba-mpv-")
    path = os.path.join(folder, "ipc")
    # Under Xvfb OpenGL is Mesa's software renderer, which --vo=gpu refuses unless told otherwise (as for qoba).
    command = ["mpv", "--no-config", "--really-quiet", f"--vo={output}", "--gpu-sw=yes", "--hwdec=no", f"--speed={speed}",
               "--geometry=960x540+0+0", "--keep-open=yes", f"--length={options.seconds}",
               f"--input-ipc-server={path}", "--ao=pulse" if options.audio else "--ao=null", options.movie]
    process = subprocess.Popen(niced(command), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
    deadline = time.monotonic() + 30
    try:
        ipc = MpvIpc(path, deadline)
        while ipc.get("time-pos") is None or ipc.get("estimated-frame-number") in (None, 0):
            if time.monotonic() > deadline:
                raise SystemExit(f"mpv --vo={output} showed no frame")
            time.sleep(0.005)
        names = ("time-pos", "estimated-frame-number", "frame-drop-count", "decoder-frame-drop-count")
        cpu_before = cpu_seconds(process.pid)
        before = {n: ipc.get(n) or 0 for n in names}
        end = time.monotonic() + 3 * options.seconds / speed + 10
        while not ipc.get("eof-reached") and time.monotonic() < end:
            time.sleep(0.05)
        cpu = cpu_seconds(process.pid) - cpu_before
        after = {n: ipc.get(n) or 0 for n in names}
        ipc.quit()
    except BaseException:
        stop(process)
        sys.stderr.write(f"mpv --vo={output} failed: {process.stderr.read()[-4000:]}\n")
        raise
    finally:
        stop(process)
        subprocess.run(["rm", "-rf", folder])
    dropped = (after["frame-drop-count"] - before["frame-drop-count"]) + \
              (after["decoder-frame-drop-count"] - before["decoder-frame-drop-count"])
    advanced = after["estimated-frame-number"] - before["estimated-frame-number"]
    movie = after["time-pos"] - before["time-pos"]
    return {"shown": advanced - dropped, "dropped": dropped, "skipped": None, "movie": movie,
            "cpu": cpu / movie if movie > 0 else float("nan")}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qoba", required=True)
    parser.add_argument("--drive", required=True)
    parser.add_argument("--folder", required=True, help="the folder dropped on qoba, holding only the movie")
    parser.add_argument("--movie", required=True)
    parser.add_argument("--fps", type=float, default=30)
    parser.add_argument("--seconds", type=float, default=20, help="movie seconds played per run")
    parser.add_argument("--speeds", default="1,2,4")
    parser.add_argument("--audio", action="store_true", help="a sound server is there: both play sound")
    parser.add_argument("--qoba-only", action="store_true", help="leave mpv out (for comparing two builds of qoba)")
    options = parser.parse_args()
    env = dict(os.environ)
    speeds = [float(s) if "." in s else int(s) for s in options.speeds.split(",")]

    load_before = os.getloadavg()[0]
    rows = []
    first_frames = []
    for speed in speeds:
        results = [("qoba", run_qoba(options, speed, env))]
        for output in () if options.qoba_only else ("x11", "gpu"):
            results.append((f"mpv --vo={output}", run_mpv(options, speed, output, env)))
        first_frames.append((speed, results[0][1]["first_frame_ms"], results[0][1]["clips"]))
        for name, r in results:
            expected = r["movie"] * options.fps
            share = 100 * r["dropped"] / max(1, r["shown"] + r["dropped"])
            skipped = "-" if r["skipped"] is None else r["skipped"]
            rows.append(f"{speed:>5}x  {name:<14} {r['shown']:>6} {r['dropped']:>7} {share:>6.2f}% {skipped:>7} "
                        f"{r['movie']:>8.2f} {expected:>8.0f} {r['cpu']:>9.3f}")

    print(f"{options.seconds:g} s of {os.path.basename(options.movie)} per run; sound: {'PulseAudio null sink' if options.audio else 'none'}; "
          f"load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after on {os.cpu_count()} CPUs"
          + "".join(f"; {k}={env[k]}" for k in ("LP_NUM_THREADS", "QOBA_BENCH_NICE") if env.get(k)))
    print(" speed  player          shown dropped  share skipped  movie_s  frames  cpu_s/movie_s")
    for row in rows:
        print(row)
    print("qoba, clip change to first frame shown: " +
          ", ".join(f"{speed}x {ms:.1f} ms ({clips} clip{'s' if clips != 1 else ''})" for speed, ms, clips in first_frames))
    print("frames: movie frames in the stretch played (movie_s x fps); shown + dropped + skipped below it means frames lost before they reached the path counted")
    print("skipped: frames qoba passed over because no display refresh fell within their time on screen (at 4x on 60 Hz, half of a 30 fps movie)")


if __name__ == "__main__":
    main()
