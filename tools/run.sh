#!/usr/bin/env bash
# The run command: installs what is missing, builds the game and starts it.
# Extra arguments go to zsurvive (for example --headless --seconds 2).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZS_WERROR=OFF -DZS_TESTS=OFF -DZS_BENCH=OFF \
  -DZS_FUZZ=OFF -DZS_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target zsurvive zs-roomd
exec build/app/zsurvive "$@"
