#!/usr/bin/env bash
# Builds egabrot three times and runs the whole test suite on each build:
#   build/        GCC, optimised, with the benchmarks
#   build-asan/   clang, AddressSanitizer and UndefinedBehaviorSanitizer
#   build-ld64/   GCC with a 64-bit long double (below)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DEGABROT_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# build-ld64/: long double of 64 bits, standing in for machines without the
# x87 type (ARM64, wasm): the product must draw the same pixels there, and
# the exactness tests check against stored x87 results instead.
cmake -S . -B build-ld64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-mlong-double-64 -DEGABROT_BENCH=OFF -DEGABROT_DESKTOP=OFF >/dev/null
cmake --build build-ld64 -j "$jobs"
ctest --test-dir build-ld64 --output-on-failure -j "$jobs"
