#!/usr/bin/env bash
# Installs every Debian package the build, the demo and the tests need.
# Idempotent and non-interactive; uses sudo only when not root.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache git
  # libraries
  libssl-dev openssl nlohmann-json3-dev libp11-kit-dev p11-kit libnss3-dev
  libcurl4-openssl-dev libicu-dev libpcre2-dev zlib1g-dev libzip-dev
  libpugixml-dev libfltk1.3-dev libgraphicsmagick++1-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  softhsm2 opensc libnss3-tools xvfb xdotool x11-apps unzip python3 xauth
  clang libclang-rt-14-dev openjdk-17-jdk-headless graphicsmagick pngcheck python3-stdnum faketime
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=300 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
fi
