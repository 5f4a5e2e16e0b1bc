#!/usr/bin/env bash
# Sets up the Windows cross build (scripts/setup-windows.sh) and builds both
# Windows targets: build-windows/x86_64/bin/ and build-windows/i686/bin/ hold
# VelaUpdate.exe, vela.exe and VelaLauncher.exe, with 7-zip/7z.exe beside them.
#   scripts/build-windows.sh [--test]
# --test also builds the test programs of the x86_64 target and runs them
# under Wine (scripts/wine-run.sh); the i686 build is linked, not run, since
# this kernel cannot run 32-bit code, so it gets no 7-zip/7z.exe then.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the tree count relative for ccache, so a fresh clone in
# another folder (CI's) still finds the objects of an earlier build.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

test=0
while (($#)); do
  case $1 in
    --test) test=1; shift ;;
    *) echo "build-windows.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

extractor=(ON ON)
if ((test)); then
  bash scripts/setup-windows.sh x86_64
  bash scripts/setup-windows.sh --link-only i686
  extractor=(ON OFF)
else
  bash scripts/setup-windows.sh
fi

werror=OFF
if [[ -n ${CI:-} ]]; then werror=ON; fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

programs=(VelaUpdate vela VelaLauncher)
arches=(x86_64 i686)
for i in "${!arches[@]}"; do
  arch=${arches[i]}
  build=build-windows/$arch
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELA_WERROR=$werror \
    -DVELA_BUNDLE_EXTRACTOR="${extractor[i]}" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" \
    -DVELA_WINDOWS_DEPS="$PWD/$build/deps" "${launcher[@]}" >/dev/null
  started=$SECONDS
  cmake --build "$build" --target "${programs[@]}"
  echo "build-windows: programs for $arch took $((SECONDS - started)) s"
done
echo "build-windows: programs in build-windows/x86_64/bin and build-windows/i686/bin"

if ((test)); then
  build=build-windows/x86_64
  # tests/windows_tests.txt: a program per line, then an optional filter; a
  # "linux/" program is the Linux build's, run against the Windows programs.
  # NAME=VALUE words before the program set its environment (such as the
  # Wine locale).
  mapfile -t lines < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' tests/windows_tests.txt)
  windows=() linux=()
  for line in "${lines[@]}"; do
    read -r -a words <<<"$line"
    for program in "${words[@]}"; do [[ $program == *=* ]] || break; done
    if [[ $program == linux/* ]]; then linux+=("${program#linux/}"); else windows+=("$program"); fi
  done
  # The demo installer is the full client's installer of the launcher's run.
  started=$SECONDS
  cmake --build "$build" --target $(printf '%s\n' "${windows[@]}" | sort -u) vela_test_client \
    demo_installer
  echo "build-windows: test programs took $((SECONDS - started)) s"
  # The Linux side comes from VELA_LINUX_BUILD (build/ unless set), so a run
  # after scripts/test.sh reuses that build.
  linux_build=${VELA_LINUX_BUILD:-build}
  if ((${#linux[@]})); then
    [[ -f $linux_build/build.ninja ]] ||
      cmake -S . -B "$linux_build" -G Ninja -DVELA_WERROR=$werror "${launcher[@]}" >/dev/null
    cmake --build "$linux_build" --target $(printf '%s\n' "${linux[@]}" | sort -u)
  fi
  failed=0 passed_cases=0 failed_cases=0 started=$SECONDS
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  # Brief output closes with "[  PASSED  ] N tests" and names each failed
  # test on a "[  FAILED  ] Suite.Name (N ms)" line of its own.
  passed_count() {
    local n
    n=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$report" | tail -1)
    echo "${n:-0}"
  }
  failed_count() { grep -c '^\[  FAILED  \] [^0-9]' "$report" || true; }
  for line in "${lines[@]}"; do
    read -r -a words <<<"$line"
    environment=()
    while [[ ${words[0]} == *=* ]]; do environment+=("${words[0]}"); words=("${words[@]:1}"); done
    program=${words[0]} filter=${words[1]:-}
    echo "build-windows: $program under Wine ${environment[*]}"
    if [[ $program == linux/* ]]; then
      run=(env "${environment[@]}" VELA_WINDOWS_BUILD="$PWD/$build" "$linux_build/tests/${program#linux/}")
    else
      run=(env "${environment[@]}" bash scripts/wine-run.sh "$build/tests/$program.exe")
    fi
    # Wine's server can die and leave a program waiting for ever: each
    # program gets ten minutes, where the slowest needs one.
    status=0
    timeout --kill-after=30 600 "${run[@]}" --gtest_brief=1 ${filter:+"--gtest_filter=$filter"} |
      tee "$report" || status=$?
    if ((status == 124)); then echo "build-windows: $program did not end within 10 minutes"; fi
    ((status == 0)) || failed=1
    passed_cases=$((passed_cases + $(passed_count)))
    failed_cases=$((failed_cases + $(failed_count)))
  done
  echo "build-windows: the tests under Wine took $((SECONDS - started)) s"
  echo "build-windows: $SECONDS s"
  echo "Wine: $passed_cases passed, $failed_cases failed"
  exit $failed
fi
echo "build-windows: $SECONDS s"
