#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (build-fuzz/, clang with libFuzzer, ASan and UBSan)
# and runs one of them for as long as asked:
#   scripts/fuzz.sh TARGET SECONDS     TARGET: script, fields or session
#   scripts/fuzz.sh --build            only builds
# The run starts from the checked-in seeds (fuzz/corpus/TARGET) and keeps
# what it finds in build-fuzz/corpus/TARGET; a crash, a sanitizer report or
# an input that runs too long is written to build-fuzz/findings/ and makes
# the script fail. EGABROT_FUZZ_NO_BUILD=1 skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(script fields session)
usage() { echo "usage: scripts/fuzz.sh TARGET SECONDS | --build  (TARGET: ${targets[*]})" >&2; exit 2; }

build() {
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DEGABROT_FUZZ=ON -DEGABROT_TESTS=OFF -DEGABROT_BENCH=OFF -DEGABROT_DESKTOP=OFF >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null
}

[ $# -ge 1 ] || usage
if [ "$1" = --build ]; then
  build
  exit 0
fi
[ $# -eq 2 ] || usage
target=$1 seconds=$2
[[ " ${targets[*]} " == *" $target "* ]] || usage
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
[ "${EGABROT_FUZZ_NO_BUILD:-}" = 1 ] || build

corpus=build-fuzz/corpus/$target
mkdir -p "$corpus" build-fuzz/findings
# Inputs are capped so that every run stays quick; one that takes longer
# than the timeout is a finding. The session target's long inputs run no
# longer than its short ones (fuzz/session_script.h), so it tries lengths
# up to the cap from the start instead of growing them slowly.
lengths=()
[ "$target" = session ] && lengths=(-len_control=0)
exec build-fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=25 -max_len=4096 "${lengths[@]}" \
  -dict=fuzz/"$target".dict -artifact_prefix=build-fuzz/findings/"$target"- \
  -print_final_stats=1 "$corpus" fuzz/corpus/"$target"
