#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zimla need.
# Does nothing (and needs no root) when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config make ccache
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev libpng-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The application joins NSM sessions over OSC.
  liblo-dev
  clang libclang-rt-14-dev
  sox
  xvfb xauth fonts-liberation2
  jackd2 jalv lilv-utils lv2-dev
  # lv2_validate (lv2-dev) runs sord_validate (sordi); the LV2 host test reads the plug-in with lilv.
  sordi liblilv-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
