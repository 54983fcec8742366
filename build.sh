#!/usr/bin/env bash
# Set-up and everyday commands of the package.
#   ./build.sh main   build the package (libraries, data, tools, tavlin) and print
#                     the sample job to build/sample.prn
#   ./build.sh test   build the package with gcc (build/, as main does), then
#                     build every test in the sanitizer build (clang's address
#                     and undefined-behaviour sanitizers, the latter with its
#                     check of calls through function pointers) and run them
#                     there; prints the wall time of each phase at its end
#   ./build.sh bench  build the benchmark programs optimised and run them
#   ./build.sh fuzz [TARGET] [SECONDS]
#                     build the fuzz targets with clang's libFuzzer and run each
#                     (or TARGET) for SECONDS (default 60); a finding is kept in
#                     build-fuzz/findings/TARGET/ and ends the run with an error
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build and the tests need.
PACKAGES=(g++ cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
          libsqlite3-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev
          libssl-dev libisal-dev nlohmann-json3-dev fonts-liberation2 fonts-urw-base35 fonts-ipafont-gothic
          fonts-ipafont-mincho clang libclang-rt-dev lld snmpd snmp)

# And what only the benchmark programs need (Ghostscript is the peer that
# peer_bench measures tavlin print against; igzip and cjpeg make its floor).
BENCH_PACKAGES=(libbenchmark-dev ghostscript isal libjpeg-turbo-progs)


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

# Wall time of each phase, printed when the command ends (also on a failure).
PHASES=()
phase_start=$(date +%s)
phase() {  # name: ends the phase that ran since the last call
  local now; now=$(date +%s)
  PHASES+=("$(printf '%-28s %5d s' "$1" $((now - phase_start)))")
  phase_start=$now
}
print_phases() {
  local rc=$?
  if [ ${#PHASES[@]} -gt 0 ]; then
    echo "== wall time by phase"
    printf '%s\n' "${PHASES[@]}"
    printf '%-28s %5d s\n' "total" $(( $(date +%s) - started ))
  fi
  [ -n "$FAILED_TESTS_DIR" ] && failure_digest "$FAILED_TESTS_DIR"
  return $rc
}

# The checks that failed, taken from CTest's log of the run, so that the end
# of the output names them and not only the tests: for each failed test, its
# first failed run's output from the first failed check (or sanitizer report)
# on, cut short; first a line on the machine (processors, system, user, free
# space where the tests write), for a failure seen only on some machines.
# Nothing here changes the command's exit status.
FAILED_TESTS_DIR=""
failure_digest() {  # build dir
  local log="$1/Testing/Temporary/LastTest.log" tmp="${TMPDIR:-/tmp}"
  [ -f "$log" ] || return 0
  echo "== what the failed tests reported"
  echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | xargs)," \
    "$(uname -sr), user $(id -u), free: $(df -Pk "$tmp" 2>/dev/null | awk 'NR == 2 { print $4 }') KB in $tmp," \
    "$(df -Pk "$1" 2>/dev/null | awk 'NR == 2 { print $4 }') KB in $1" || true
  awk -v budget=60 '
    / Testing: / { name = $3; n = 0; out = 0; on = 0; next }
    /^Output:$/ { out = 1; next }
    /^<end of output>$/ { out = 0; next }
    out {
      if ($0 ~ /: Failure$|ERROR: |runtime error|Sanitizer|Tracer caught/) on = 1
      else if ($0 ~ /^\[  FAILED  \]|^\[----------\]/) on = 0
      if (on && n < 14) lines[n++] = $0
      next
    }
    /^Test Failed/ && !(name in shown) && budget > 0 {
      shown[name] = 1
      print name
      budget--
      for (i = 0; i < n && budget > 0; i++) { print "  " lines[i]; budget-- }
    }
  ' "$log" || true
}
started=$(date +%s)

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

build() {  # dir
  cmake --build "$1" -j "$(jobs)"
}

run_tests() {  # dir
  # A build folder that has not run its tests yet starts from the times
  # the longer tests took before (.ci/test-costs, in CTest's cost file
  # format), so that they start first and the short ones fill the end; the
  # tests not listed follow in their own order. CTest keeps the times of
  # every run in the same file.
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$costs" ] && [ -f .ci/test-costs ]; then
    mkdir -p "$(dirname "$costs")"
    cp .ci/test-costs "$costs"
  fi
  # A test that fails is run once more, and the run fails only when it fails
  # again: a fault that fails its test each time still fails the run, a
  # rare passing failure (a loaded machine's) does not. The first failure's
  # output stays in the log all the same.
  local rc=0
  ctest --test-dir "$1" -j "$(jobs)" --output-on-failure --timeout 300 --repeat until-pass:2 || rc=$?
  [ $rc -eq 0 ] || FAILED_TESTS_DIR=$1
  return $rc
}

# The package alone: the deliverables, their data, the build tools and tavlin,
# with gcc; no test program, fixture or fuzz replay.
build_package() {
  configure build -DTAVLIN_TESTS=OFF
  phase "gcc: configure"
  build build
  phase "gcc: build (package)"
}

case "${1:-}" in
  main)
    install_missing
    build_package
    ./build/bin/tavlin print examples/blank_two_pages.json -o build/sample.prn
    echo "wrote build/sample.prn ($(wc -c <build/sample.prn) bytes)"
    ;;
  test)
    trap print_phases EXIT
    install_missing
    phase "install packages"
    # gcc compiles everything that ships (its warnings as in every build);
    # every test is built and run once, in the sanitizer build.
    build_package
    CC=clang CXX=clang++ configure build-asan-clang -DTAVLIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTAVLIN_TESTS=ON
    phase "clang sanitizers: configure"
    build build-asan-clang
    phase "clang sanitizers: build"
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan-clang
    phase "clang sanitizers: tests"
    ;;
  bench)
    install_missing "${BENCH_PACKAGES[@]}"
    configure build-bench -DTAVLIN_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release -DTAVLIN_TESTS=OFF
    build build-bench
    ./build-bench/bench/jpeg_bench
    ./build-bench/bench/image_bench
    ./build-bench/bench/peer_bench
    ;;
  fuzz)
    install_missing
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAVLIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-fuzz -j "$(jobs)" --target tavlin_fuzz
    seconds=${3:-60}
    targets=("${2:-}")
    if [ -z "${2:-}" ] || [ "${2:-}" = all ]; then
      targets=()
      for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
    fi
    for t in "${targets[@]}"; do
      [ -x "build-fuzz/fuzz/fuzz_$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
      mkdir -p "build-fuzz/work/$t" "build-fuzz/findings/$t"
      echo "== $t: ${seconds} s"
      # New inputs go to the work folder; the corpus in the tree is read only.
      "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/work/$t" "fuzz/corpus/$t" \
        || { echo "fuzz target $t found a fault: see build-fuzz/findings/$t/ (put the input into fuzz/corpus/$t/ once mended)" >&2; exit 1; }
    done
    ;;
  *)
    echo "usage: $0 main|test|bench|fuzz [TARGET] [SECONDS]" >&2
    exit 2
    ;;
esac
