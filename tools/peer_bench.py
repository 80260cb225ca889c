#!/usr/bin/env python3
"""Plays the same movies in qoba, mpv (its X11 output) and VLC (its X11
output), one player after another on the display of $DISPLAY, each showing
the movie 960x540 (VLC's window is at times larger than its picture, which is
then at its top-left and read there) with its sound to the same sink, and
prints side by side per
case (1080p30 at each speed, 2160p30 at 1x): the CPU time per second of movie,
the frames shown and lost, the resident memory and threads; then the sound's
offset to its picture for each player, and qoba's time from a clip change to
its first frame shown. The players take turns case by case, each case
starting with another one, so that a drift of the machine's load falls on all
three alike.

Run by tools/peer-bench.sh, which builds qoba, qoba-drive and qoba-watch and
starts the display and the sound server; see there. The movies are made here,
once, in the work folder.

Everything is measured from outside the players, the same way for all three:

- The benchmark movies carry a frame code at their top-left (qoba-watch,
  tools/watch/ZelWatchAnalysis.h): `qoba-watch frames` reads the window every
  2 ms and reports each frame number shown, when. The stretch measured is the
  same stretch of movie for all: from the first frame shown at or after movie
  time 1 s to the first at or after 1 s + SECONDS.
- CPU: the whole process's user and system time (/proc/<pid>/stat, every
  thread, those ended included) at the stretch's two ends, divided by the
  movie time between the two frames; 10 ms ticks.
- seen: the distinct frames of the stretch that the window showed at a
  poll; missed: the stretch's frames never seen (a frame on screen for less
  than a poll, or never drawn). At 4x qoba shows at most one frame per display
  refresh (60 Hz), by design: half the frames.
- RSS and threads: VmRSS and Threads of /proc/<pid>/status when the frame
  10 s into the stretch is shown (the middle, for a shorter stretch); RSS's
  parts on a line below: anonymous memory (RssAnon), pages of files such as
  the libraries (RssFile) and shared memory (RssShmem).
- movie/wall: the stretch's movie time over the time it took (the speed, when
  the player keeps up).
- The players' own counts beside them: qoba's QOBA_PLAYBACK_STATS=1 line for
  its whole run (shown, dropped, skipped, clip change to first frame); mpv's
  frames advanced less dropped and its dropped (frame-drop-count plus
  decoder-frame-drop-count, IPC) over the stretch; VLC's "frames displayed" and
  "frames lost" over the stretch (its rc interface's stats). VLC refreshes
  those every 0.25 to 0.5 s, so over a stretch its shown count is within half
  a second of frames of the truth; seen is the figure to compare.
- The sound's offset to its picture: a movie with a white flash (two frames)
  and a 10 ms click at each whole second, checked when made (its sound decoded
  by ffmpeg, its flashes' times from ffprobe); `qoba-watch sync` records the
  sink's monitor and polls the window's middle on one clock, and gives the
  median and spread of 20 flash-to-click offsets after the first two
  (positive: the sound is late). `qoba-watch check` measures a known case
  first (its own window flashed, its own click 40 ms later) and the result is
  printed beside.

VLC will not run as root: as root it runs as --peer-user, with --peer-home
(a private folder of that user's, holding the display's cookie as "xauth") as
its home. It gets the movie on its standard input (fd://0), opened here, so it
needs no access to the work folder.
"""

import argparse
import json
import os
import queue
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

VIEWER = "QOBA 0.2 VIEWER"
CONTROLS = "QOBA CTRL"
MPV_TITLE = "qoba-bench-mpv"
VLC_TITLE = "qoba-bench-vlc"
WINDOW = (960, 540)
# Where the watcher reads the picture: that size at the window's top-left (VLC's window is at times larger than its picture).
PICTURE = ("--width", str(WINDOW[0]), "--height", str(WINDOW[1]))
# Points in the control window (pixels from its top-left corner, at its first size of 960x540).
SPEED_BUTTONS = {0.5: (210, 427), 1: (257, 427), 2: (302, 427), 4: (347, 427)}
AT_RANDOM_TOGGLE = (252, 316)  # on when qoba starts: each clip would start at a random time
TICKS = os.sysconf("SC_CLK_TCK")
FPS = 30
STRETCH_START = 1.0  # movie seconds left out at the start: the players' opening
# Bumped when the movies change, so that a work folder's old ones are made again.
MOVIE_VERSION = "2"


class BenchError(Exception):
    """A run that could not be measured: said, and the benchmark stops."""


# ---------------------------------------------------------------- movies

def code_filter(width, height):
    """The frame code (tools/watch/ZelWatchAnalysis.h) as a gray picture to lay over the top-left corner."""
    block, row = width // 30, height // 30
    bit = f"mod(floor(N/pow(2,floor(X/{block}))),2)"
    value = f"if(lt(floor(X/{block}),16),{bit},if(eq(floor(X/{block}),16),1,0))"
    return f"format=gray,geq=lum='255*abs({value}-floor(Y/{row}))'", (18 * block, 2 * row)


def ffmpeg(*arguments):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *arguments], check=True)


def make_bench_movie(path, width, height, seconds):
    """testsrc2 with the frame code, a 440 Hz tone, H.264 and AAC as a camera's movie would have."""
    code, (code_width, code_height) = code_filter(width, height)
    graph = (f"testsrc2=s={width}x{height}:r={FPS}:d={seconds}[base];"
             f"color=c=black:s={code_width}x{code_height}:r={FPS}:d={seconds},{code}[code];"
             f"[base][code]overlay=0:0,format=yuv420p[v]")
    ffmpeg("-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}",
           "-filter_complex", graph, "-map", "[v]", "-map", "0:a",
           "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60",
           "-c:a", "aac", "-b:a", "128k", "-ac", "2", "-shortest", path)


def make_sync_movie(path, seconds):
    """Black, with two white frames and a 10 ms click of 1 kHz at each whole second of movie time."""
    flash = f"drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(n,{FPS}),2)'"
    click = "aevalsrc=exprs='if(lt(mod(n,48000),480),0.8*cos(2*PI*1000*mod(n,48000)/48000),0)':s=48000"
    ffmpeg("-f", "lavfi", "-i", f"color=c=black:s=1920x1080:r={FPS}:d={seconds},{flash}",
           "-f", "lavfi", "-i", f"{click}:d={seconds}",
           "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60",
           "-c:a", "aac", "-b:a", "128k", "-ac", "2", "-shortest", path)


def stream_starts(path):
    """Each stream's codec type and start time, as ffprobe reads the file."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,start_time", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return {s["codec_type"]: float(s.get("start_time", "nan")) for s in json.loads(out)["streams"]}


def check_sync_movie(path, watch):
    """The clicks' onsets (the sound as decoded by ffmpeg, found by qoba-watch) less the flashes' times
    (the first white frame of each, from ffprobe's timestamps), in seconds."""
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"],
                             check=True, capture_output=True).stdout
    clicks = [float(t) for t in subprocess.run([watch, "onsets", "48000"], input=decoded, check=True,
                                                capture_output=True).stdout.split()]
    times = [float(t) for t in subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=best_effort_timestamp_time", "-of", "default=nw=1:nk=1", path],
        check=True, capture_output=True, text=True).stdout.split()]
    levels = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-vf", "scale=1:1,format=gray", "-fps_mode", "passthrough",
                             "-f", "rawvideo", "-"], check=True, capture_output=True).stdout
    if len(levels) != len(times):
        raise BenchError(f"{path}: {len(levels)} decoded frames but {len(times)} timestamps")
    flashes = [times[i] for i in range(len(times)) if levels[i] > 128 and (i == 0 or levels[i - 1] <= 128)]
    if not flashes or len(clicks) != len(flashes):
        raise BenchError(f"{path}: {len(flashes)} flashes and {len(clicks)} clicks")
    return [c - f for c, f in zip(clicks, flashes)]


def movie(work, name, what, make, check=None):
    """The movie `name` in a folder of its own under `work` (qoba is given the folder), made once: again
    when `what` (its description) changes."""
    folder = os.path.join(work, "movies-" + name.rsplit(".", 1)[0])
    path = os.path.join(folder, name)
    stamp = os.path.join(work, name + ".made")  # not beside the movie: qoba would see a second file
    key = f"{MOVIE_VERSION} {what}"
    os.makedirs(folder, exist_ok=True)
    try:
        with open(stamp) as f:
            made = f.read() == key
    except OSError:
        made = False
    if not made or not os.path.exists(path):
        print(f"making {path}", flush=True)
        make(path)
        starts = stream_starts(path)
        if starts.get("video") != 0 or starts.get("audio") != 0:
            raise BenchError(f"{path}: the streams start at {starts}, not both at 0")
        if check:
            offsets = check(path)
            worst = max(abs(o) for o in offsets)
            if worst > 0.001:
                raise BenchError(f"{path}: a click is {worst * 1e3:.1f} ms from its flash in the file itself")
            print(f"  checked: {len(offsets)} clicks, each within {worst * 1e3:.2f} ms of its flash (decoded by ffmpeg, timed by ffprobe)")
        with open(stamp, "w") as f:
            f.write(key)
    # Only the movie: a stale file beside it would be a second clip.
    for other in os.listdir(folder):
        if other != name:
            os.remove(os.path.join(folder, other))
    return folder, path


# ---------------------------------------------------------------- the processes measured

def cpu_seconds(pid):
    """User plus system time of every thread of the process, those ended included, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory(pid):
    """Resident memory (MiB), its parts (anonymous, pages of files such as the libraries, shared memory) and the threads
    of the process."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.split()
    parts = {part: int(values[key][0]) / 1024 for part, key in (("anon", "RssAnon"), ("file", "RssFile"), ("shmem", "RssShmem"))}
    return int(values["VmRSS"][0]) / 1024, parts, int(values["Threads"][0])


def niced(command):
    """`command` under nice when QOBA_BENCH_NICE is set (e.g. -10, as root: the players ahead of other load)."""
    value = os.environ.get("QOBA_BENCH_NICE")
    return ["nice", "-n", value, *command] if value else command


def stop(process, timeout=30):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


class Watch:
    """`qoba-watch frames` on a window: each frame number shown, and when."""

    def __init__(self, tool, title):
        self.process = subprocess.Popen([tool, "frames", title, "--timeout", "60", *PICTURE], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        self.lines = queue.Queue()
        self.frames = []  # (time, number) in the order shown
        self.window = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.split())
        self.lines.put(None)

    def until(self, frame, timeout, what):
        """Waits for the first frame shown at or after `frame`; its (time, number)."""
        end = time.monotonic() + timeout
        while True:
            try:
                words = self.lines.get(timeout=max(0.01, end - time.monotonic()))
            except queue.Empty:
                words = "timeout"
            if words is None or words == "timeout":
                error = self.process.stderr.read() if words is None else ""
                shown = f"the last frame shown was {self.frames[-1][1]}" if self.frames else "no frame of the movie was shown"
                raise BenchError(f"{what}: frame {frame} was not shown within {timeout:.0f} s ({shown}) {error.strip()}")
            if words[0] == "window":
                self.window = (int(words[1]), int(words[2]))
            elif words[0] == "frame":
                shown = (float(words[1]), int(words[2]))
                self.frames.append(shown)
                if shown[1] >= frame:
                    return shown

    def seen(self, first, last):
        return len({n for _, n in self.frames if first <= n <= last})

    def close(self):
        stop(self.process, 5)


class Qoba:
    name = "qoba"
    title = VIEWER

    def __init__(self, options, env):
        self.options, self.env = options, env

    def drive(self, *arguments):
        subprocess.run([self.options.drive, *map(str, arguments)], check=True, timeout=60)

    def start(self, folder, movie, speed):
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(niced([self.options.qoba]), cwd="/", stdout=subprocess.DEVNULL, stderr=self.log,
                                        env=dict(self.env, QOBA_PLAYBACK_STATS="1"))
        self.drive("wait", CONTROLS, 30)
        self.drive("wait", VIEWER, 30)
        time.sleep(2)  # the windows fade in and lay out their widgets
        self.drive("click", CONTROLS, *AT_RANDOM_TOGGLE)
        self.drive("click", CONTROLS, *SPEED_BUTTONS[speed])
        time.sleep(0.5)
        self.folder = folder

    def play(self):
        """Starts the movie: the folder dropped on the viewer, as a user would."""
        self.drive("drop", VIEWER, self.folder)

    def counts(self):
        return None  # qoba counts for its whole run and says so at exit

    def stop(self):
        if not hasattr(self, "process"):
            return None
        status = stop(self.process)
        self.log.seek(0)
        text = self.log.read()
        self.log.close()
        line = next((l for l in text.splitlines() if l.startswith("qoba-playback-stats ")), None)
        if status != 0 or line is None:
            sys.stderr.write(text[-4000:])
            raise BenchError(f"qoba ended with status {status} and {'no' if line is None else 'a'} statistics line")
        stats = {key: float(value) for key, value in re.findall(r"(\w+)=([0-9.]+)", line)}
        return {"shown": int(stats["shown"]), "dropped": int(stats["dropped"]), "skipped": int(stats.get("skipped", 0)),
                "first_frame_ms": stats["first_frame_ms_last"] if stats["clips_shown"] else float("nan"), "clips": int(stats["clips"])}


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
                    raise BenchError("mpv opened no IPC socket")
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
                    raise BenchError("mpv closed its IPC socket")
                self.buffer += chunk
            message, self.buffer = self.buffer.split(b"\n", 1)
            reply = json.loads(message)
            if reply.get("request_id") == self.request:
                return reply.get("data")

    def close(self):
        self.socket.close()


class Mpv:
    name = "mpv --vo=x11"
    title = MPV_TITLE

    def __init__(self, options, env):
        self.options, self.env = options, env

    def start(self, folder, movie, speed):
        self.folder = tempfile.mkdtemp(prefix="qoba-mpv-")
        ipc = os.path.join(self.folder, "ipc")
        command = ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--hwdec=no", f"--speed={speed}", f"--title={MPV_TITLE}",
                   f"--geometry={WINDOW[0]}x{WINDOW[1]}+0+0", "--keep-open=yes", f"--input-ipc-server={ipc}",
                   "--ao=pulse" if self.options.audio else "--ao=null", movie]
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(niced(command), stdout=subprocess.DEVNULL, stderr=self.errors, env=self.env)
        self.ipc = MpvIpc(ipc, time.monotonic() + 30)

    def play(self):
        pass

    def counts(self):
        names = ("estimated-frame-number", "frame-drop-count", "decoder-frame-drop-count")
        values = {n: self.ipc.get(n) or 0 for n in names}
        dropped = values["frame-drop-count"] + values["decoder-frame-drop-count"]
        return {"shown": values["estimated-frame-number"] - dropped, "dropped": dropped}

    def stop(self):
        if hasattr(self, "ipc"):
            self.ipc.close()
        if hasattr(self, "process"):
            stop(self.process)
            self.errors.close()
        if hasattr(self, "folder"):
            subprocess.run(["rm", "-rf", self.folder])
        return None


class Vlc:
    name = "vlc xcb_x11"
    title = VLC_TITLE

    def __init__(self, options, env):
        self.options, self.env = options, env
        # A home of its own: no settings of a user's VLC apply.
        self.own_home = not options.peer_home
        self.home = options.peer_home or tempfile.mkdtemp(prefix="qoba-vlc-")

    def start(self, folder, movie, speed):
        width = int(subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width", "-of", "csv=p=0", movie],
                                   check=True, capture_output=True, text=True).stdout.split()[0])
        self.rc = os.path.join(self.home, "rc")
        if os.path.lexists(self.rc):
            os.unlink(self.rc)
        # --zoom scales the window to the picture: 960 pixels wide whatever the movie (--width and --height
        # leave the window at the movie's size).
        command = ["vlc", "-I", "oldrc", f"--rc-unix={self.rc}", "--rc-fake-tty", "--no-dbus", "--vout=xcb_x11", f"--zoom={WINDOW[0] / width:g}",
                   f"--video-title={VLC_TITLE}", "--no-video-title-show", "--no-osd", "--no-spu", "--no-snapshot-preview",
                   "--play-and-exit", "--avcodec-hw=none", f"--rate={speed}", "--no-metadata-network-access",
                   "--aout=pulse" if self.options.audio else "--no-audio", "fd://0"]
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.home, "LANG": "C.UTF-8", "DISPLAY": self.env["DISPLAY"],
               "XAUTHORITY": os.path.join(self.home, "xauth") if self.options.peer_user else self.env.get("XAUTHORITY", "")}
        if "PULSE_SERVER" in self.env:
            env["PULSE_SERVER"] = self.env["PULSE_SERVER"]
        if self.options.peer_user:
            # The same process (setpriv executes VLC): its /proc figures are VLC's. No groups of root's, no capabilities.
            command = ["setpriv", f"--reuid={self.options.peer_user}", f"--regid={self.options.peer_user}", "--clear-groups",
                       "--inh-caps=-all", "--", *command]
        self.errors = tempfile.TemporaryFile(mode="w+")
        with open(movie, "rb") as source:
            self.process = subprocess.Popen(niced(command), stdin=source, stdout=subprocess.DEVNULL, stderr=self.errors, env=env, cwd=self.home)
        deadline = time.monotonic() + 30
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX)
                self.socket.connect(self.rc)
                break
            except OSError:
                self.socket.close()
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.errors.seek(0)
                    raise BenchError(f"VLC opened no control socket: {self.errors.read()[-2000:]}")
                time.sleep(0.02)
        self.socket.settimeout(5)
        self.buffer = b""

    def command(self, text, until):
        """Sends an rc command; the reply up to the line holding `until`."""
        self.socket.sendall(text.encode() + b"\n")
        while until.encode() not in self.buffer:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise BenchError("VLC closed its control socket")
            self.buffer += chunk
        reply, _, self.buffer = self.buffer.partition(until.encode())
        self.buffer = self.buffer.split(b"\n", 1)[1] if b"\n" in self.buffer else b""
        return reply.decode(errors="replace")

    def play(self):
        pass

    def counts(self):
        stats = self.command("stats", "end of statistical info")
        shown = re.search(r"frames displayed\s*:\s*(\d+)", stats)
        lost = re.search(r"frames lost\s*:\s*(\d+)", stats)
        if not shown or not lost:
            raise BenchError(f"VLC's stats have no frame counts: {stats[-500:]}")
        return {"shown": int(shown.group(1)), "dropped": int(lost.group(1))}

    def stop(self):
        if hasattr(self, "process"):
            if hasattr(self, "socket"):
                try:
                    self.socket.sendall(b"quit\n")
                except OSError:
                    pass
                self.socket.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                stop(self.process)
            self.errors.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return None


PLAYERS = (Qoba, Mpv, Vlc)


def finish(player, watch, failure):
    """Ends the watcher and the player whatever happened; the player's figures at exit. A failure of the
    measurement is raised rather than one of the player's end."""
    if watch is not None:
        watch.close()
    try:
        own = player.stop()
    except BenchError:
        if failure is not None:
            return None
        raise
    return own


def measure(player, case, options):
    """One player playing one case: the stretch's CPU, frames and memory, and the player's own counts."""
    speed = case["speed"]
    first = int(STRETCH_START * FPS)
    last = first + int(round(options.seconds * FPS))
    middle = first + int(round(min(10, options.seconds / 2) * FPS))
    what = f"{player.name}, {case['name']}"

    def allowed(frames):
        # Twice the time the frames take at this speed, and 10 s more.
        return frames / FPS / speed * 2 + 10

    watch = Watch(options.watch, player.title)
    failure = None
    try:
        player.start(case["folder"], case["movie"], speed)
        player.play()
        pid = player.process.pid
        t0, f0 = watch.until(first, 60, what)
        cpu0 = cpu_seconds(pid)
        windows = {watch.window}
        before = player.counts()
        watch.until(middle, allowed(middle - f0), what)
        rss, rss_parts, threads = memory(pid)
        t1, f1 = watch.until(last, allowed(last - middle), what)
        cpu1 = cpu_seconds(pid)
        windows.add(watch.window)
        after = player.counts()
    except BaseException as error:
        failure = error
        raise
    finally:
        own = finish(player, watch, failure)
    if windows != {WINDOW}:
        # The frame code is read only where the picture is 960x540: a picture of another size shows no frames.
        print(f"note: {what}: the window was {' and '.join(f'{w}x{h}' for w, h in sorted(windows))} during the stretch, "
              f"its picture {WINDOW[0]}x{WINDOW[1]} at its top-left", file=sys.stderr)
    movie_s = (f1 - f0) / FPS
    return {"cpu": (cpu1 - cpu0) / movie_s, "movie": movie_s, "wall": t1 - t0, "seen": watch.seen(f0, f1), "frames": f1 - f0 + 1,
            "rss": rss, "rss_parts": rss_parts, "threads": threads, "own": own if before is None else {k: after[k] - before[k] for k in after}}


def measure_sync(player, case, options):
    """The sound's offset to its picture for one player: the qoba-watch sync line's figures."""
    watch = subprocess.Popen([options.watch, "sync", player.title, "--pairs", "20", "--skip", "2", "--timeout", "60", *PICTURE],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    failure = None
    try:
        player.start(case["folder"], case["movie"], 1)
        player.play()
        out, err = watch.communicate(timeout=120)
    except BaseException as error:
        failure = error
        raise
    finally:
        stop(watch, 5)
        finish(player, None, failure)
    return parse_sync(out, err, player.name)


def parse_sync(out, err, what):
    line = next((l for l in out.splitlines() if l.startswith("sync ")), None)
    if line is None:
        raise BenchError(f"{what}: the sound's offset could not be measured: {err.strip()}")
    figures = dict(re.findall(r"(\w+)=(\S+)", line))
    if int(figures["pairs"]) == 0:
        raise BenchError(f"{what}: no flash could be paired with a click: {err.strip()} ({line})")
    return figures


def ratio(a, b):
    return f"{a / b:.2f}" if b else "-"


def print_case(case, results, options):
    print()
    print(f"{case['name']}: {os.path.basename(case['movie'])}, movie time {STRETCH_START:g} s to {STRETCH_START + options.seconds:g} s "
          f"at {case['speed']}x, shown {WINDOW[0]}x{WINDOW[1]}")
    print(" player          cpu_s/movie_s   seen missed  own_shown own_dropped (share) own_skipped   RSS_MiB threads  movie/wall")
    for name, r in results:
        own = r["own"] or {}
        shown, dropped = own.get("shown"), own.get("dropped")
        share = f"{100 * dropped / max(1, shown + dropped):5.2f}%" if shown is not None else "    -"
        skipped = own.get("skipped", "-")
        print(f" {name:<15} {r['cpu']:>13.3f} {r['seen']:>6} {r['frames'] - r['seen']:>6}  {shown if shown is not None else '-':>9} "
              f"{dropped if dropped is not None else '-':>11} ({share}) {skipped:>11} {r['rss']:>9.0f} {r['threads']:>7} {r['movie'] / r['wall']:>10.2f}")
    parts = "; ".join(f"{name} " + " ".join(f"{part} {mib:.0f}" for part, mib in r["rss_parts"].items()) for name, r in results)
    print(f" RSS parts, MiB: {parts}")
    by = dict(results)
    q = by["qoba"]
    for peer in ("vlc xcb_x11", "mpv --vo=x11"):
        if peer in by:
            p = by[peer]
            print(f" qoba/{peer.split()[0]:<4} cpu {ratio(q['cpu'], p['cpu'])}  RSS {ratio(q['rss'], p['rss'])}  threads {ratio(q['threads'], p['threads'])}")


def print_sync(results, check):
    print()
    print("sound to picture (positive: the sound is late): 20 flashes of sync-1080p30.mp4 after the first two, at 1x, ms")
    print(" player           median     q1     q3    min    max  last_5  pairs  sink_latency  flash_within")
    for name, f in results:
        # The median of the last five: where a player that corrects its sync slowly (VLC, at times) settles.
        last = statistics.median(float(o) for o in f["offsets_ms"].split(",")[-5:])
        print(f" {name:<15} {float(f['median_ms']):>7.1f} {float(f['q1_ms']):>6.1f} {float(f['q3_ms']):>6.1f} {float(f['min_ms']):>6.1f} "
              f"{float(f['max_ms']):>6.1f} {last:>7.1f} {int(f['pairs']):>6} {float(f['sink_latency_ms']):>13.1f} {float(f['flash_uncertainty_ms']):>13.1f}")
    for name, f in results:
        print(f" {name}: {f['offsets_ms'].replace(',', ' ')}")
    by = dict(results)
    if "qoba" in by:
        for peer in ("vlc xcb_x11", "mpv --vo=x11"):
            if peer in by:
                print(f" qoba - {peer.split()[0]}: {float(by['qoba']['median_ms']) - float(by[peer]['median_ms']):+.1f} ms "
                      "(a difference: a ratio of offsets means nothing)")
    if check:
        error = float(check["median_ms"]) - float(check["expected_ms"])
        print(f" method check: qoba-watch's own window flashed and its own click {float(check['expected_ms']):g} ms later, measured "
              f"{float(check['median_ms']):.1f} ms (q1 {float(check['q1_ms']):.1f}, q3 {float(check['q3_ms']):.1f}); "
              f"a flash's time is known within {float(check['flash_uncertainty_ms']):.1f} ms")
        if abs(error) > 3:
            print(f" warning: the known case is off by {error:+.1f} ms: the offsets above are not to be trusted")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qoba", required=True)
    parser.add_argument("--drive", required=True)
    parser.add_argument("--watch", required=True, help="qoba-watch")
    parser.add_argument("--work", required=True, help="the work folder: the movies are made there once")
    parser.add_argument("--seconds", type=float, default=20, help="movie seconds measured per run")
    parser.add_argument("--speeds", default="1,2,4")
    parser.add_argument("--audio", action="store_true", help="a sound server is there: the players play sound, and the offset is measured")
    parser.add_argument("--peer-user", help="the user VLC runs as (when this runs as root)")
    parser.add_argument("--peer-home", help="that user's private home here, holding the display's cookie as xauth")
    options = parser.parse_args()
    env = dict(os.environ)
    try:
        speeds = [float(s) if "." in s else int(s) for s in options.speeds.split(",")]
    except ValueError:
        raise SystemExit(f"speeds: a list such as 1,2,4, not {options.speeds!r}")
    if not speeds or any(s not in SPEED_BUTTONS for s in speeds):
        raise SystemExit(f"speeds: each one of {', '.join(map(str, SPEED_BUTTONS))}, not {options.speeds!r}")
    if not 2 <= options.seconds <= 600:
        raise SystemExit("seconds: from 2 to 600")
    if os.geteuid() == 0 and not options.peer_user:
        raise SystemExit("as root, VLC needs --peer-user and --peer-home (tools/peer-bench.sh gives them)")

    try:
        length = int(options.seconds * 1.5 + STRETCH_START) + 10
        cases = []
        folder, path = movie(options.work, "bench-1080p30.mp4", f"{length} s", lambda p: make_bench_movie(p, 1920, 1080, length))
        cases += [{"name": f"{speed}x", "folder": folder, "movie": path, "speed": speed} for speed in speeds]
        length = int(options.seconds + STRETCH_START) + 5
        folder, path = movie(options.work, "bench-2160p30.mp4", f"{length} s", lambda p: make_bench_movie(p, 3840, 2160, length))
        cases.append({"name": "2160p 1x", "folder": folder, "movie": path, "speed": 1})
        if options.audio:
            folder, path = movie(options.work, "sync-1080p30.mp4", "30 s", lambda p: make_sync_movie(p, 30),
                                 lambda p: check_sync_movie(p, options.watch))
            sync_case = {"name": "sync", "folder": folder, "movie": path}

        load_before = os.getloadavg()[0]
        check = None
        if options.audio:
            out = subprocess.run([options.watch, "check", "--delay", "40"], capture_output=True, text=True, timeout=60)
            check = parse_sync(out.stdout, out.stderr, "the method check")
        tables = []
        for index, case in enumerate(cases):
            order = PLAYERS[index % 3:] + PLAYERS[:index % 3]
            results = {}
            for kind in order:
                player = kind(options, env)
                results[player.name] = measure(player, case, options)
                print(f"  {case['name']:<9} {player.name:<14} cpu_s/movie_s {results[player.name]['cpu']:.3f} "
                      f"(load {os.getloadavg()[0]:.1f})", flush=True)
            tables.append((case, [(kind.name, results[kind.name]) for kind in PLAYERS]))
        syncs = []
        if options.audio:
            offsets = {}
            for kind in PLAYERS[len(cases) % 3:] + PLAYERS[:len(cases) % 3]:
                player = kind(options, env)
                offsets[player.name] = measure_sync(player, sync_case, options)
                print(f"  sync      {player.name:<14} {float(offsets[player.name]['median_ms']):+.1f} ms", flush=True)
            syncs = [(kind.name, offsets[kind.name]) for kind in PLAYERS]
    except BenchError as error:
        raise SystemExit(f"peer-bench: {error}")

    print()
    print(f"{options.seconds:g} s of movie per run; sound: {'PulseAudio null sink' if options.audio else 'none'}; "
          f"load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after on {os.cpu_count()} CPUs"
          + "".join(f"; {k}={env[k]}" for k in ("LP_NUM_THREADS", "QOBA_BENCH_NICE") if env.get(k)))
    for case, results in tables:
        print_case(case, results, options)
    if syncs:
        print_sync(syncs, check)
    print()
    print("qoba, clip change to first frame shown: " +
          ", ".join(f"{case['name']} {r[0][1]['own']['first_frame_ms']:.1f} ms" for case, r in tables))
    print("cpu: whole process, user + system, from /proc, over the stretch; seen/missed: frames of the stretch the window showed "
          "at a poll every 2 ms / never showed; own_*: the player's own counts (qoba: its whole run; mpv, VLC: the stretch); "
          "own_skipped: frames qoba passed over because no display refresh fell within their time (at 4x on 60 Hz, half of them)")


if __name__ == "__main__":
    main()
