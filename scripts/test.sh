#!/usr/bin/env bash
# Sets up the machine, builds everything into build/ and runs every test.
#   scripts/test.sh [--sanitize address,undefined|thread]
# A sanitizer build goes to build-<name>/ so it never disturbs build/.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
if [[ ${1:-} == --sanitize ]]; then sanitize=${2:?sanitizer list}; fi

bash scripts/setup.sh

build=build
extra=()
if [[ -n $sanitize ]]; then
  build="build-${sanitize//,/-}"
  # Benchmarks measure the real build; a sanitized copy would only add time.
  extra+=(-DVELA_SANITIZE="$sanitize" -DVELA_BENCH=OFF)
fi
werror=OFF
if [[ -n ${CI:-} ]]; then werror=ON; fi

cmake -S . -B "$build" -G Ninja -DVELA_WERROR=$werror "${extra[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
