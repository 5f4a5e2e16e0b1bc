#!/usr/bin/env bash
# Builds the benchmarks and runs each once; every one prints its time
# against a standard tool run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DVELA_BENCH=ON >/dev/null
cmake --build build --target publish_bench
build/bin/publish_bench
