#!/usr/bin/env bash
# Installs every Debian package the project builds, tests, fuzzes and
# benchmarks with. Safe to run again: apt-get skips what is present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  clang-format git
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  liblzma-dev libzstd-dev zlib1g-dev libssl-dev libcurl4-openssl-dev libcjson-dev librapidxml-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # the launcher's tray icon in status-notifier trays
  libayatana-appindicator3-dev
  # peers and tools used by tests, benchmarks and the demo
  xz-utils curl coreutils time 7zip nginx-light squid xvfb xauth python3
  # the Kai font of the updater's title picture (updater/pictures)
  fonts-arphic-gkai00mp
  # the label font of the launcher's skin pictures (launcher/pictures)
  fonts-noto-cjk
  # the launcher's screen tests: real pointer events, a compositor and a
  # window manager
  xdotool xcompmgr openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
