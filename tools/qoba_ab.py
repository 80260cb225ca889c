#!/usr/bin/env python3
"""Plays one movie in two or more qoba builds, alternated run by run (A B A B ...),
and prints per speed and build the median CPU seconds per second of movie and
the median share of frames dropped, with every run's figures: a change measured
beside its baseline in one session, on a display of $DISPLAY.

Each run is one of tools/peer_bench.py (qoba with QOBA_PLAYBACK_STATS=1, the
speed clicked, the folder dropped, the same stretch of movie measured from
outside by qoba-watch). Run by tools/qoba-ab.sh, which starts the display and
the sound server; the movie is peer_bench.py's, made once in the work folder.
"""

import argparse
import os
import statistics
import sys
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_bench  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", required=True, help="the work folder: the movie is made there once")
    parser.add_argument("--watch", required=True, help="qoba-watch (any build's: it only observes)")
    parser.add_argument("--seconds", type=float, default=20, help="movie seconds measured per run")
    parser.add_argument("--speeds", default="1")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("builds", nargs="+", metavar="NAME=BUILD_DIR", help="a name and a build folder holding app/qoba and tools/drive/qoba-drive")
    options = parser.parse_args()
    if any("=" not in b for b in options.builds):
        raise SystemExit("builds: NAME=BUILD_DIR each")
    # Absolute: qoba runs from / (the README's example gives build folders relative to the tree).
    builds = {name: os.path.abspath(folder) for name, folder in (b.split("=", 1) for b in options.builds)}
    for name, folder in builds.items():
        if not os.access(f"{folder}/app/qoba", os.X_OK):
            raise SystemExit(f"{name}: {folder}/app/qoba is not there")
    speeds = [float(s) if "." in s else int(s) for s in options.speeds.split(",")]
    env = dict(os.environ)
    length = int(options.seconds * 1.5 + peer_bench.STRETCH_START) + 10
    try:
        folder, movie = peer_bench.movie(options.work, "bench-1080p30.mp4", f"{length} s",
                                         lambda p: peer_bench.make_bench_movie(p, 1920, 1080, length))
    except peer_bench.BenchError as error:
        raise SystemExit(f"qoba-ab: {error}")

    print(f"load average {os.getloadavg()[0]:.1f} before, on {os.cpu_count()} CPUs", flush=True)
    results = {(name, speed): [] for name in builds for speed in speeds}
    for run in range(options.rounds):
        for speed in speeds:
            for name, build in builds.items():
                run_options = types.SimpleNamespace(qoba=f"{build}/app/qoba", drive=f"{build}/tools/drive/qoba-drive",
                                                    watch=options.watch, seconds=options.seconds)
                case = {"name": f"{speed}x", "folder": folder, "movie": movie, "speed": speed}
                try:
                    r = peer_bench.measure(peer_bench.Qoba(run_options, env), case, run_options)
                except peer_bench.BenchError as error:
                    raise SystemExit(f"qoba-ab: {name}: {error}")
                r.update(shown=r["own"]["shown"], dropped=r["own"]["dropped"])
                results[(name, speed)].append(r)
                print(f"round {run} {speed}x {name}: shown {r['shown']} dropped {r['dropped']} cpu_s/movie_s {r['cpu']:.3f} "
                      f"RSS {r['rss']:.0f} MiB threads {r['threads']} (load {os.getloadavg()[0]:.1f})", flush=True)
    print(f"load average {os.getloadavg()[0]:.1f} after")
    print(" speed  build       cpu_s/movie_s  dropped  RSS_MiB threads  (median of each run's figures)")
    for speed in speeds:
        for name in builds:
            rs = results[(name, speed)]
            dropped = [100 * r["dropped"] / max(1, r["shown"] + r["dropped"]) for r in rs]
            print(f"{speed:>5}x  {name:<12} {statistics.median(r['cpu'] for r in rs):>12.3f} {statistics.median(dropped):>7.1f}%  "
                  f"{statistics.median(r['rss'] for r in rs):>7.0f} {statistics.median(r['threads'] for r in rs):>7.0f}  "
                  "runs: " + ", ".join(f"{r['cpu']:.2f}/{d:.0f}%" for r, d in zip(rs, dropped)))


if __name__ == "__main__":
    main()
