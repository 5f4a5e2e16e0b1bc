#!/usr/bin/env bash
# Runs a Windows x86_64 program under Wine in the build's own Wine prefix
# (build-windows/wine, made on first use), quietly and without the .NET and
# Gecko installers that a new prefix would otherwise offer. Programs see the
# code page of the players' systems, GBK (936), so that Chinese folder names
# are tested as they occur there; Wine takes it from LC_ALL, and needs no
# installed locale for it. VELA_WINE_LOCALE=C.UTF-8 gives Wine's default.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   scripts/wine-run.sh --server ARGUMENTS...
# --server runs the prefix's wineserver instead, e.g. with -p to keep it up
# between programs (so that a benchmark charges no start-up to each run) and
# with -k to end it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"
if [[ ${1:-} == --server ]]; then
  shift
  exec /usr/lib/wine/wineserver "$@"
fi
# Through env: bash itself would warn about a locale that is not installed.
exec env LC_ALL="${VELA_WINE_LOCALE:-zh_CN.UTF-8}" /usr/lib/wine/wine64 "$@"
