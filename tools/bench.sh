#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Arguments go to the
# benchmark program (for example --benchmark_filter=Dispatch).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash tools/install-deps.sh

jobs=$(nproc)
[ "$jobs" -gt 32 ] && jobs=32
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOBA_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs" --target qoba_bench
exec build/bench/bench/qoba_bench "$@"
