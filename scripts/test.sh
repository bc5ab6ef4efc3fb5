#!/usr/bin/env bash
# Builds and runs every test twice: a normal build with GCC and one with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs each libFuzzer target for a
# short fixed time. Any failure, sanitizer report or fuzz finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}

echo "== normal build (GCC) =="
run_suite build/test -DFUNSETUP_WERROR=ON -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang) =="
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  run_suite build/test-asan -DFUNSETUP_SANITIZE=ON -DFUNSETUP_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "== fuzz targets (clang, libFuzzer), 20 s each =="
./scripts/fuzz.sh 20
