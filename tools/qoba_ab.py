#!/usr/bin/env python3
"""Plays one movie in two or more qoba builds, alternated run by run (A B A B ...),
and prints per speed and build the median CPU seconds per second of movie and
the median share of frames dropped, with every run's figures: a change measured
beside its baseline in one session, on a display of $DISPLAY.

Each run is one of tools/peer_bench.py (qoba with QOBA_PLAYBACK_STATS=1, the
speed clicked, the folder dropped, the stretch played). Run by
tools/qoba-ab.sh, which makes the movie and starts the display and the sound
server.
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
    parser.add_argument("--folder", required=True, help="the folder dropped on qoba, holding only the movie")
    parser.add_argument("--seconds", type=float, default=20, help="movie seconds played per run")
    parser.add_argument("--speeds", default="1")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("builds", nargs="+", metavar="NAME=BUILD_DIR", help="a name and a build folder holding runtime/qoba and tools/drive/qoba-drive")
    options = parser.parse_args()
    builds = dict(b.split("=", 1) for b in options.builds)
    speeds = [float(s) if "." in s else int(s) for s in options.speeds.split(",")]
    env = dict(os.environ)

    print(f"load average {os.getloadavg()[0]:.1f} before, on {os.cpu_count()} CPUs", flush=True)
    results = {(name, speed): [] for name in builds for speed in speeds}
    for run in range(options.rounds):
        for speed in speeds:
            for name, build in builds.items():
                run_options = types.SimpleNamespace(qoba=f"{build}/runtime/qoba", drive=f"{build}/tools/drive/qoba-drive",
                                                    folder=options.folder, seconds=options.seconds)
                r = peer_bench.run_qoba(run_options, speed, env)
                results[(name, speed)].append(r)
                print(f"round {run} {speed}x {name}: shown {r['shown']} dropped {r['dropped']} cpu_s/movie_s {r['cpu']:.3f} "
                      f"(load {os.getloadavg()[0]:.1f})", flush=True)
    print(f"load average {os.getloadavg()[0]:.1f} after")
    print(" speed  build       cpu_s/movie_s  dropped  (median of each run's figures)")
    for speed in speeds:
        for name in builds:
            rs = results[(name, speed)]
            dropped = [100 * r["dropped"] / max(1, r["shown"] + r["dropped"]) for r in rs]
            print(f"{speed:>5}x  {name:<12} {statistics.median(r['cpu'] for r in rs):>12.3f} {statistics.median(dropped):>7.1f}%  "
                  "runs: " + ", ".join(f"{r['cpu']:.2f}/{d:.0f}%" for r, d in zip(rs, dropped)))


if __name__ == "__main__":
    main()
