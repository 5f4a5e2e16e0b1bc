#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs them all. Each
# compares our code with a standard tool in the same run and ends with a table
# of throughputs and ratios. Extra arguments go to every benchmark program
# (for example --benchmark_filter=md5).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELA_BENCH=ON >/dev/null
cmake --build "$build" --target benchmarks -j 2

for program in "$build"/benchmarks/*; do
  echo "bench: $(basename "$program")"
  "$program" "$@"
done
