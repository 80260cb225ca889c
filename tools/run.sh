#!/usr/bin/env bash
# Installs what is missing, builds QOBA and starts it. Arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash tools/install-deps.sh

jobs=$(nproc)
[ "$jobs" -gt 32 ] && jobs=32
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOBA_BUILD_TESTS=OFF -DQOBA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target qoba
# The composition's relative paths (its images) name files of the resources folder.
cd build/release/resources
exec ../app/qoba "$@"
