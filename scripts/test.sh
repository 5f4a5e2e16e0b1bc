#!/usr/bin/env bash
# Sets up the machine, builds everything into build/ and runs every test.
#   scripts/test.sh [--sanitize address,undefined|thread] [--only "TEST_PROGRAM..."]
# A sanitizer build goes to build-<name>/ so it never disturbs build/.
# --only builds and runs just the named test programs (from build*/tests/).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
only=""
while (($#)); do
  case $1 in
    --sanitize) sanitize=${2:?sanitizer list}; shift 2 ;;
    --only) only=${2:?test program names}; shift 2 ;;
    *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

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

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check -DVELA_WERROR=$werror "${extra[@]}" >/dev/null
if [[ -n $only ]]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --target $only
  failed=0
  for program in $only; do
    "$build/tests/$program" --gtest_brief=1 || failed=1
  done
  exit $failed
fi
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
