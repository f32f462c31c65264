#!/usr/bin/env bash
# Installs the Debian packages the build, the demo host, the tests and the
# fuzz targets need (clang with its libFuzzer runtime, libclang-rt-14-dev),
# when any of them is missing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qtbase5-dev qtmultimedia5-dev libqt5sql5-sqlite
  libjsoncpp-dev libsqlite3-dev libgumbo-dev chromium
  fonts-dejavu-core fonts-wqy-microhei
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
