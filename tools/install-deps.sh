#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the game needs.
# Idempotent: packages already present are skipped. This is the only list of them.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # engine: window, input, audio, GL, UI, math, images, fonts
  libsdl2-dev libglew-dev libimgui-dev libglm-dev libstb-dev fonts-dejavu-core
  # physics and navigation
  libbullet-dev librecast-dev
  # room service transport
  libenet-dev
  # backend: HTTP, storage, JSON, crypto
  libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev libsodium-dev libssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # test services: a virtual display with software GL, a PostgreSQL server
  xvfb xauth libgl1-mesa-dri mesa-utils postgresql
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
