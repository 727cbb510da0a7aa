#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The portable and SSE2 kernels compiled to wasm by emscripten (the SSE2 one
# as wasm SIMD, as the web page builds it) and run under node, against the
# native build of the same program: every view's counts must hash alike (and
# as stored from the x87 evaluation), and each wasm kernel's steps per second
# are given as a ratio to the native scalar x87 loop's.
#   bench/wasm_bench.sh [DIR]   builds in DIR (default build-wasm-bench/)
# Needs g++, emcc and node: Debian's emscripten and nodejs packages.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-wasm-bench}
mkdir -p "$out"

flags=(-O2 -std=c++20 -ffp-contract=off -fno-fast-math -I.)
sources=(bench/wasm/wasm_bench.cpp tests/core/exact_cases.cpp core/exact.cpp core/kernel_scalar.cpp)

# Native: the same sources, with the x86-64 kernels that kernel_scalar.cpp
# dispatches to (the AVX2 and AVX-512 ones built for those alone, as in the
# project).
g++ "${flags[@]}" -mavx2 -mfma -c core/kernel_avx2.cpp -o "$out/kernel_avx2.o"
g++ "${flags[@]}" -mavx512f -c core/kernel_avx512.cpp -o "$out/kernel_avx512.o"
g++ "${flags[@]}" "${sources[@]}" core/kernel_sse2.cpp "$out/kernel_avx2.o" \
  "$out/kernel_avx512.o" -o "$out/native_bench"

# wasm: no threads; SIMD, and the SSE2 header's translation of the SSE2
# kernel into it (-msse2 for that file alone). Debian's emscripten finds its
# optimizer's modules through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcc "${flags[@]}" -msimd128 -msse2 -c core/kernel_sse2.cpp -o "$out/kernel_sse2_wasm.o"
emcc "${flags[@]}" -msimd128 "${sources[@]}" "$out/kernel_sse2_wasm.o" \
  -s ENVIRONMENT=node -s ALLOW_MEMORY_GROWTH=1 -o "$out/wasm_bench.js"

"$out/native_bench" >"$out/native.txt"
# node 20 fetches the .wasm file with its own fetch unless told not to.
node_flags=()
if node --no-experimental-fetch -e '' 2>/dev/null; then node_flags+=(--no-experimental-fetch); fi
node "${node_flags[@]}" "$out/wasm_bench.js" >"$out/wasm.txt"

# field <file> <view> <key>: the value after key on the view's line.
field() {
  awk -v view="$2" -v key="$3" '
    { name = ""; for (i = 2; $i != "steps"; ++i) name = name (name == "" ? "" : " ") $i }
    name == view { for (i = 1; i < NF; ++i) if ($i == key) print $(i + 1) }' "$1"
}

status=0
printf '%-16s %-9s %-17s %-10s %12s %12s %8s\n' view kernel "counts" "" "wasm step/s" "x87 step/s" ratio
while IFS= read -r view; do
  stored=$(field "$out/wasm.txt" "$view" stored)
  steps=$(field "$out/wasm.txt" "$view" steps)
  x87=$(field "$out/native.txt" "$view" x87)
  # kernel name, hash key, time key
  for kernel in "portable hash portable" "sse2 sse2hash sse2"; do
    set -- $kernel
    native=$(field "$out/native.txt" "$view" "$2")
    wasm=$(field "$out/wasm.txt" "$view" "$2")
    if [ "$wasm" = "$native" ] && [ "$wasm" = "$stored" ]; then same=same; else same=DIFFER; status=1; fi
    seconds=$(field "$out/wasm.txt" "$view" "$3")
    if [ "$seconds" = "0.000000" ]; then
      printf '%-16s %-9s %-17s %-10s\n' "$view" "$1" "$wasm" "$same"
      continue
    fi
    awk -v v="$view" -v k="$1" -v h="$wasm" -v s="$same" -v n="$steps" -v p="$seconds" -v x="$x87" \
      'BEGIN { printf "%-16s %-9s %-17s %-10s %12.3g %12.3g %7.2fx\n", v, k, h, s, n / p, n / x, x / p }'
  done
done < <(awk '{ name = ""; for (i = 2; $i != "steps"; ++i) name = name (name == "" ? "" : " ") $i; print name }' "$out/native.txt")
[ "$status" = 0 ] || echo "FAIL: the wasm counts differ from the native or the stored ones" >&2
exit "$status"
