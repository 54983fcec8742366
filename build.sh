#!/usr/bin/env bash
# Set-up and everyday commands of the package.
#   ./build.sh main   build everything and print the sample job to build/sample.prn
#   ./build.sh test   build and run every test, then the sanitizer build's tests
#   ./build.sh bench  build the benchmark programs optimised and run them
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build and the tests need.
PACKAGES=(g++ cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
          libsqlite3-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev
          libssl-dev nlohmann-json3-dev fonts-liberation2 fonts-urw-base35 fonts-ipafont-gothic
          fonts-ipafont-mincho)

# And what only the benchmark programs need.
BENCH_PACKAGES=(libbenchmark-dev)

install_missing() {  # extra packages...
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

configure_and_build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

run_tests() {  # dir
  ctest --test-dir "$1" -j "$(jobs)" --output-on-failure --timeout 300
}

case "${1:-}" in
  main)
    install_missing
    configure_and_build build
    ./build/bin/tavlin print examples/blank_two_pages.json -o build/sample.prn
    echo "wrote build/sample.prn ($(wc -c <build/sample.prn) bytes)"
    ;;
  test)
    install_missing
    configure_and_build build
    run_tests build
    configure_and_build build-asan -DTAVLIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
  bench)
    install_missing "${BENCH_PACKAGES[@]}"
    configure_and_build build-bench -DTAVLIN_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release
    ./build-bench/bench/jpeg_bench
    ./build-bench/bench/image_bench
    ./build-bench/bench/peer_bench
    ;;
  *)
    echo "usage: $0 main|test|bench" >&2
    exit 2
    ;;
esac
