#!/usr/bin/env bash
# Builds egabrot twice and runs the whole test suite on both builds:
#   build/        GCC, optimised, with the benchmarks
#   build-asan/   clang, AddressSanitizer and UndefinedBehaviorSanitizer
# then runs each fuzz target (build-fuzz/) for a bounded time.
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
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# ---- Fuzz targets: each for a bounded time, the three at once; any finding fails ----
fuzz_seconds=${EGABROT_FUZZ_SECONDS:-30}
scripts/fuzz.sh --build
fuzz_failed=()
fuzz_pids=()
for target in script fields session; do
  EGABROT_FUZZ_NO_BUILD=1 scripts/fuzz.sh "$target" "$fuzz_seconds" \
    >"build-fuzz/$target.log" 2>&1 &
  fuzz_pids+=("$target:$!")
done
for entry in "${fuzz_pids[@]}"; do
  wait "${entry#*:}" || fuzz_failed+=("${entry%%:*}")
done
for target in "${fuzz_failed[@]}"; do
  tail -n 60 "build-fuzz/$target.log"
  echo "fuzz target $target failed: see build-fuzz/$target.log and build-fuzz/findings/"
done
[ ${#fuzz_failed[@]} -eq 0 ]
