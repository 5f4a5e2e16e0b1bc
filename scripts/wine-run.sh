#!/usr/bin/env bash
# Runs a Windows x86_64 program under Wine in the build's own Wine prefix
# (build-windows/wine, made on first use), quietly and without the .NET and
# Gecko installers that a new prefix would otherwise offer.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"
exec /usr/lib/wine/wine64 "$@"
