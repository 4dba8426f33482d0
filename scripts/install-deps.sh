#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need; only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-websockets-dev libqt6sql6-sqlite
  libgl-dev libxkbcommon-dev
  libtinyxml2-dev libfmt-dev nlohmann-json3-dev
  libzmq3-dev cppzmq-dev
  libflatbuffers-dev flatbuffers-compiler
  libbackward-cpp-dev binutils-dev libdw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fontconfig fonts-dejavu-core fonts-dejavu-extra
  python3 python3-websockets
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
