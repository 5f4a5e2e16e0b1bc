#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, under
# AddressSanitizer and UBSan unless told otherwise.
#   scripts/test.sh [--plain | --sanitize address,undefined|thread] [--only "TEST_PROGRAM..."]
# A sanitized build goes to build-<names>/ (build-address-undefined/ by
# default), a --plain one to build/.
# --only builds and runs just the named test programs (from build*/tests/).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize="address,undefined"
only=""
while (($#)); do
  case $1 in
    --sanitize) sanitize=${2:?sanitizer list}; shift 2 ;;
    --plain) sanitize=""; shift ;;
    --only) only=${2:?test program names}; shift 2 ;;
    *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
echo "test.sh: setup took $SECONDS s"

build=build
extra=()
if [[ -n $sanitize ]]; then
  build="build-${sanitize//,/-}"
  extra+=(-DVELA_SANITIZE="$sanitize")
fi
werror=OFF
if [[ -n ${CI:-} ]]; then werror=ON; fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check -DVELA_BENCH=ON -DVELA_WERROR=$werror "${extra[@]}" >/dev/null
if [[ -n $only ]]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --target $only
  failed=0
  for program in $only; do
    "$build/tests/$program" --gtest_brief=1 || failed=1
  done
  exit $failed
fi
started=$SECONDS
cmake --build "$build"
echo "test.sh: build took $((SECONDS - started)) s"
started=$SECONDS
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
echo "test.sh: tests took $((SECONDS - started)) s"
