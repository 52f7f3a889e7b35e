#!/usr/bin/env bash
# The test command: installs what is missing, builds the project three times, each in its own
# folder with every option given (build-test: optimised; build-asan: AddressSanitizer +
# UndefinedBehaviorSanitizer; build-release: a Release -O3 compile of everything, so optimiser
# warnings show; warnings are errors in all three), starts the services the tests need on
# loopback (a virtual display, a PostgreSQL server) and runs every test of the first two with
# CTest, which fails when it finds no test. Prints CTest's summary lines; exits non-zero when any
# build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}            # parallel compiles
TEST_JOBS=${TEST_JOBS:-$JOBS}     # tests run at once
SCRATCH=""
SERVICES=(tools/services/*.sh)
STATUS=0

# configure DIR BUILD_TYPE OPTIONS...: every project option is set here, none is inherited
# from an earlier configuration of the folder.
configure() {
  local dir=$1 type=$2; shift 2
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DZS_WERROR=ON -DZS_TESTS=ON \
    -DZS_FUZZ=OFF "${launcher[@]}" "$@" >/dev/null
}

build() {  # build DIR
  cmake --build "$1" -j "$JOBS"
}

stage_install_deps() {
  tools/install-deps.sh
}

# Line tables only (-g1): enough for sanitizer and crash stacks, and much cheaper to compile.
stage_build_optimised() {
  configure build-test RelWithDebInfo -DZS_SANITIZE=OFF -DZS_BENCH=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  build build-test
}

stage_build_sanitizer() {
  configure build-asan RelWithDebInfo -DZS_SANITIZE=ON -DZS_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
  build build-asan
}

# What a user's plain Release build compiles (-O3), tests and benchmarks included.
stage_build_release() {
  configure build-release Release -DZS_SANITIZE=OFF -DZS_BENCH=ON
  build build-release
}

# The Debian packages of the Release build: each is made and holds its programs, content and
# units.
stage_check_packages() {
  echo "== Debian packages =="
  local out=build-release/packages
  rm -rf "$out"
  (cd build-release && cpack -G DEB -B "$PWD/packages" >/dev/null) || { STATUS=1; return; }
  check_package "$out"/zsurvive_*.deb usr/bin/zsurvive usr/share/zsurvive/scenes/map_template.json
  check_package "$out"/zsurvive-servers_*.deb usr/bin/zs-roomd usr/bin/zs-backend \
    usr/lib/systemd/system/zs-roomd.service usr/lib/systemd/system/zs-backend.service
  check_package "$out"/zsurvive-common_*.deb usr/share/zsurvive/title/title.json
}

check_package() {  # check_package DEB FILES...
  local deb=$1 f contents; shift
  if [ ! -f "$deb" ]; then echo "missing package $deb"; STATUS=1; return; fi
  contents=$(dpkg-deb -c "$deb")
  for f in "$@"; do
    grep -q " \./$f\$" <<<"$contents" || { echo "$(basename "$deb") lacks $f"; STATUS=1; }
  done
  echo "$(basename "$deb"): ok"
}

stop_services() {
  [ -n "$SCRATCH" ] || return 0
  for s in "${SERVICES[@]}"; do [ -f "$s" ] && bash "$s" stop "$SCRATCH" || true; done
  rm -rf "$SCRATCH"
}

# Services the tests need: their own scratch folder, torn down on exit. Each
# tools/services/NAME.sh takes "start DIR" (prints export lines for the tests) and "stop DIR".
stage_start_services() {
  SCRATCH=$(mktemp -d /tmp/zs-test.XXXXXX)
  trap stop_services EXIT
  local s exports
  for s in "${SERVICES[@]}"; do
    [ -f "$s" ] || continue
    exports=$(bash "$s" start "$SCRATCH")
    eval "$exports"
  done
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Allocations the system D-Bus client and the software GL driver keep for the process lifetime.
  export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0
}

run_tests() {  # run_tests DIR TIMEOUT
  (cd "$1" && ctest -j "$TEST_JOBS" --output-on-failure --no-tests=error --timeout "$2") || STATUS=1
}

# Fuzz targets: built with clang (libFuzzer, ASan, UBSan), each run ~30 s on its corpus.
stage_fuzz() {
  echo "== fuzz targets =="
  tools/fuzz-check.sh || STATUS=1
}

stage_test_optimised() {
  echo "== tests (optimised build) =="
  run_tests build-test 600
}

stage_test_sanitizer() {
  echo "== tests (sanitizer build) =="
  run_tests build-asan 900
}

main() {
  stage_install_deps
  stage_build_optimised
  stage_build_sanitizer
  stage_build_release
  stage_check_packages
  stage_start_services
  stage_fuzz
  stage_test_optimised
  stage_test_sanitizer
  exit $STATUS
}

main "$@"
