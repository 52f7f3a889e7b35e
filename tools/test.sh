#!/usr/bin/env bash
# The test command: installs what is missing, builds the project twice (optimised, and under
# AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors in both), starts the services
# the tests need on loopback (a virtual display, a PostgreSQL server) and runs every test with
# CTest. Prints CTest's summary line; exits non-zero when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

tools/install-deps.sh

build() {  # build DIR EXTRA_CMAKE_ARGS...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZS_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

# Line tables only (-g1): enough for sanitizer and crash stacks, and much cheaper to compile.
build build "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
build build-asan -DZS_SANITIZE=ON -DZS_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"

# Services the tests need: their own scratch folder, torn down on exit.
SCRATCH=$(mktemp -d /tmp/zs-test.XXXXXX)
# Each tools/services/NAME.sh takes "start DIR" (prints export lines for the tests) and "stop DIR".
SERVICES=(tools/services/*.sh)
cleanup() {
  for s in "${SERVICES[@]}"; do [ -f "$s" ] && bash "$s" stop "$SCRATCH" || true; done
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
for s in "${SERVICES[@]}"; do
  [ -f "$s" ] || continue
  exports=$(bash "$s" start "$SCRATCH")
  eval "$exports"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Allocations the system D-Bus client and the software GL driver keep for the process lifetime.
export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0

status=0
# Fuzz targets: built with clang (libFuzzer, ASan, UBSan), each run ~30 s on its corpus.
echo "== fuzz targets =="
tools/fuzz-check.sh || status=1
echo "== tests (optimised build) =="
(cd build && ctest -j "$JOBS" --output-on-failure --timeout 600) || status=1
echo "== tests (sanitizer build) =="
(cd build-asan && ctest -j "$JOBS" --output-on-failure --timeout 900) || status=1
exit $status
