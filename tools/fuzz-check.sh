#!/usr/bin/env bash
# The fuzz stage of the test command: builds every fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer, warnings as errors) in build-fuzz and runs each
# for FUZZ_SECONDS (default 30) on its corpus, several at a time. Exits non-zero when the build
# fails or any target crashes, leaks or times out; prints one line per target.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DZS_FUZZ=ON -DZS_WERROR=ON -DZS_TESTS=OFF -DZS_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$JOBS" --target zs_fuzzers

WORK=$(mktemp -d /tmp/zs-fuzz-check.XXXXXX)
status=0
tools/fuzz.sh --build build-fuzz --time "${FUZZ_SECONDS:-30}" --parallel "${FUZZ_PARALLEL:-$JOBS}" --work "$WORK" \
  || status=$?
# Logs and inputs are kept only when something failed.
if [ $status = 0 ]; then rm -rf "$WORK"; else echo "fuzz logs and fault inputs kept in $WORK"; fi
exit $status
