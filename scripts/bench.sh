#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs them. Each
# compares our code with a peer run side by side in the same run (curl, xz,
# 7-Zip, md5sum, or a target such as a speed limit) and ends with a table of
# figures and ratios; the whole-run programs report peak memory as well.
#
#   scripts/bench.sh [--quick] [--only PROGRAM]... [--windows] [-- ARGS...]
#
#   --quick         smaller sizes and fewer runs, to try the benchmarks out
#                   (the Google Benchmark programs run as they are)
#   --windows       instead, build the Windows programs
#                   (scripts/build-windows.sh) and run the Windows vela.exe
#                   under Wine beside the Linux vela (engine_update_bench
#                   --windows)
#   --only PROGRAM  build and run only this program, e.g. latency_update_bench;
#                   repeatable
#   ARGS            go to every program run, e.g.
#                   --only http_bench -- --benchmark_filter=throttle
#
# Programs: base_bench http_bench publish_bench (Google Benchmark);
# engine_update_bench latency_update_bench instant_start_bench
# delta_update_bench body_rate_bench
# throttle_bench.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
quick=()
only=()
windows=()
while (($#)); do
  case "$1" in
    --quick) quick=(--quick); shift ;;
    --windows) windows=(--windows build-windows/x86_64/bin/vela.exe); shift ;;
    --only) only+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

bash scripts/setup.sh
# The peers of delta_update_bench: Debian's casync and zsync.
peers=()
for p in casync zsync; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || peers+=("$p")
done
if ((${#peers[@]})); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${peers[@]}"
fi
if ((${#windows[@]})); then
  bash scripts/build-windows.sh
  only=(engine_update_bench)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELA_BENCH=ON >/dev/null
if ((${#only[@]})); then
  cmake --build "$build" --target "${only[@]}" -j 2
  programs=("${only[@]/#/$build/benchmarks/}")
else
  cmake --build "$build" --target benchmarks -j 2
  programs=("$build"/benchmarks/*)
fi

for program in "${programs[@]}"; do
  echo "bench: $(basename "$program")"
  "$program" "${quick[@]}" "${windows[@]}" "$@"
done
