#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds egabrot three times and runs the whole test suite on each build:
#   build/           GCC, Release (-O3), with the benchmarks
#   build-asan/      clang, AddressSanitizer and UndefinedBehaviorSanitizer
#   build-ld64/      GCC with a 64-bit long double (below)
# then for other machines, cross-compiled and run under qemu-user or natively,
# and with ThreadSanitizer (build-cross/, build-tsan/: see that block),
# then builds the program in the configurations a packager may choose and
# checks what they install:
#   build-headless/  no desktop window
#   build-notests/   no tests (the benchmarks still link)
#   build-minimal/   no tests and no benchmarks, with dpkg-buildflags' flags;
#                    its .deb and .tar.gz
# then runs each fuzz target (build-fuzz/) for a bounded time, and last the web page:
#   build-web/       emscripten; the page in Chromium against build/'s screens
# Warnings are errors in every one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test

jobs=$(nproc)

# Every source file names its licence in its first two lines, and every C++
# file is formatted as .clang-format says. Both read git's list of files, so
# outside a git checkout (a release tarball) they are skipped, with a word.
if git rev-parse --git-dir >/dev/null 2>&1; then
  unlicensed=$(git ls-files '*.cpp' '*.h' '*.inc' '*.sh' '*.py' '*.mjs' '*.js' '*.css' '*.html' \
    '*.h.in' '*.cmake' CMakeLists.txt .ci/run | grep -v node_modules |
    while read -r f; do head -n 2 "$f" | grep -q SPDX-License-Identifier || echo "$f"; done)
  [ -z "$unlicensed" ] || { echo "FAIL: no SPDX line in: $unlicensed" >&2; exit 1; }
  git ls-files -z '*.cpp' '*.h' '*.inc' | xargs -0 clang-format --dry-run -Werror ||
    { echo "FAIL: C++ files not formatted: run clang-format -i on those above" >&2; exit 1; }
else
  echo "note: not a git checkout; the SPDX and format checks are skipped" >&2
fi
# The page's modules and the browser tests, as clang-format checks the C++:
# ESLint's rules, then TypeScript's checker over the JavaScript (checkJs),
# both pinned by tests/web/package-lock.json.
tests/web/node_modules/.bin/eslint -c tests/web/eslint.config.mjs host/web/page tests/web ||
  { echo "FAIL: ESLint found the problems above" >&2; exit 1; }
tests/web/node_modules/.bin/tsc -p tests/web/tsconfig.json ||
  { echo "FAIL: TypeScript's checker found the problems above" >&2; exit 1; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DEGABROT_DESKTOP=ON \
  -DEGABROT_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DEGABROT_SANITIZE=ON -DEGABROT_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# build-ld64/: long double of 64 bits, standing in for machines without the
# x87 type (ARM64, wasm): the product must draw the same pixels there, and
# the exactness tests check against stored x87 results instead.
cmake -S . -B build-ld64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS=-mlong-double-64 -DEGABROT_BENCH=OFF -DEGABROT_DESKTOP=OFF \
  -DEGABROT_WERROR=ON >/dev/null
cmake --build build-ld64 -j "$jobs"
ctest --test-dir build-ld64 --output-on-failure -j "$jobs"

# ---- Other machines, and the threads under ThreadSanitizer ----
# Debian's cross compilers (cmake/cross/), programs linked statically:
#   build-cross/aarch64/  64-bit ARM: the core tests under qemu-aarch64
#   build-cross/s390x/    64-bit big-endian: the core tests under qemu-s390x
#   build-cross/i686/     x87 math and no __int128: the whole suite (no window), natively
#   build-cross/armhf/    32-bit ARM, no __int128: the core tests under qemu-arm
# each drawing the views of tests/cross/views/ byte for byte as build/ does;
#   build-tsan/           clang's ThreadSanitizer: the core tests (the drawing's workers);
#   build-win/            64-bit Windows (scripts/windows.sh --test): the suite under wine,
#                         the views byte for byte, the zip and the installer.
# All six at once, each with -j 3; a failure shows its log.
cross_one() {
  # Under qemu the core tests run once: their reruns with one thread, without
  # poll credit and with each kernel forced try no other arithmetic (the
  # kernels' own tests run every kernel the machine has).
  local target=$1 dir=build-cross/$1 built=(test_core egabrot) emulator=()
  local tests=(-L core -E '^core_(one_thread|no_credit|kernel_.*)$')
  case "$target" in
    aarch64) emulator=(qemu-aarch64) ;;
    s390x) emulator=(qemu-s390x) ;;
    armhf) emulator=(qemu-arm) ;;
    i686) built=(all) tests=() ;;
  esac
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/cross/$target.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DEGABROT_DESKTOP=OFF -DEGABROT_BENCH=OFF -DEGABROT_WERROR=ON &&
    cmake --build "$dir" -j 3 --target "${built[@]}" &&
    ctest --test-dir "$dir" --output-on-failure -j 3 "${tests[@]}" &&
    tests/cross/compare_views.sh "$target" "$dir/views" build/egabrot "${emulator[@]}" "$dir/egabrot"
}
tsan_one() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DEGABROT_TSAN=ON -DEGABROT_DESKTOP=OFF -DEGABROT_BENCH=OFF -DEGABROT_WERROR=ON &&
    cmake --build build-tsan -j 3 --target test_core &&
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j 3 -L core
}
mkdir -p build-cross
cross_started=$SECONDS
cross_pids=()
for target in aarch64 s390x i686 armhf; do
  cross_one "$target" >"build-cross/$target.log" 2>&1 & cross_pids+=("$target:$!")
done
tsan_one >build-cross/tsan.log 2>&1 & cross_pids+=("tsan:$!")
EGABROT_WINDOWS_JOBS=3 scripts/windows.sh --test >build-cross/windows.log 2>&1 & cross_pids+=("windows:$!")
cross_failed=()
for entry in "${cross_pids[@]}"; do
  wait "${entry#*:}" || cross_failed+=("${entry%%:*}")
done
for target in "${cross_failed[@]}"; do
  tail -n 60 "build-cross/$target.log" >&2
  echo "FAIL: $target (see build-cross/$target.log)" >&2
done
[ ${#cross_failed[@]} -eq 0 ]
grep -h 'byte-identical' build-cross/*.log
grep -h '^windows: [0-9]* s$' build-cross/windows.log
echo "other machines and ThreadSanitizer: $((SECONDS - cross_started)) s"

# The packagers' configurations, built side by side.
configure() { cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DEGABROT_WERROR=ON "${@:2}" >/dev/null; }
configure build-headless -DEGABROT_DESKTOP=OFF -DEGABROT_TESTS=OFF -DEGABROT_BENCH=OFF
configure build-notests -DEGABROT_TESTS=OFF
# As a Debian package is built: no build type of ours, the distribution's flags.
configure build-minimal -DEGABROT_TESTS=OFF -DEGABROT_BENCH=OFF -DCMAKE_BUILD_TYPE=None \
  "-DCPACK_PACKAGE_CONTACT=A Packager <packager@example.net>" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
# The benchmark is what failed to link without the tests, so that is what
# build-notests builds; the others build the program.
build_quietly() {
  cmake --build "$1" -j "$2" --target "$3" >"$1/build.log" 2>&1 ||
    { cat "$1/build.log" >&2; echo "FAIL: $1 does not build" >&2; return 1; }
}
pids=()
build_quietly build-headless 4 egabrot & pids+=($!)
build_quietly build-notests 6 egabrot_bench & pids+=($!)
build_quietly build-minimal 6 egabrot & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done

# Without the window the program is the headless host: --help and --version answer.
build-headless/egabrot --help | grep -q -- '--script FILE' ||
  { echo "FAIL: a headless-only egabrot --help gives no usage" >&2; exit 1; }
build-headless/egabrot --version | grep -q 'MIT License.*SIL Open Font License 1.1' ||
  { echo "FAIL: a headless-only egabrot --version names no licences" >&2; exit 1; }
# The man page and the metainfo name the version the program reports.
version=$(build-headless/egabrot --version | cut -d' ' -f2)
grep -q "^\.TH EGABROT 1 .* \"egabrot $version\"" doc/egabrot.1 ||
  { echo "FAIL: doc/egabrot.1 is not for egabrot $version" >&2; exit 1; }
grep -q "<release version=\"$version\"" host/desktop/io.github.egabrot.metainfo.xml ||
  { echo "FAIL: the metainfo has no release $version" >&2; exit 1; }
# In the C locale, as a fresh machine without a UTF-8 locale (LANG unset) runs it.
LC_ALL=C tests/install/check_install.sh build-headless tests/install/files-headless.txt
# The .deb both ways: as the README makes it (build/, the default contact),
# and as a packager does (dpkg-buildflags, a contact of their own).
tests/install/check_install.sh build tests/install/files-desktop.txt --package
tests/install/check_install.sh build-minimal tests/install/files-desktop.txt --package

# scripts/run.sh starts the program in the caller's folder: relative paths
# land there. It configures build/ as this script does, so it rebuilds nothing.
repo=$PWD
caller=$(mktemp -d "${TMPDIR:-/tmp}/egabrot-run.XXXXXX")
built=$(stat -c %Y build/egabrot)
(cd "$caller" && printf 'key e\n' | "$repo/scripts/run.sh" --headless --script - --screenshot shot.png >/dev/null)
[ -f "$caller/shot.png" ] || { echo "FAIL: scripts/run.sh did not write shot.png in the caller's folder" >&2; exit 1; }
[ "$(stat -c %Y build/egabrot)" = "$built" ] ||
  { echo "FAIL: scripts/run.sh rebuilt build/egabrot: it configures build/ otherwise" >&2; exit 1; }
rm -rf "$caller"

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

# The web page (build-web/page) in Debian's Chromium, compared with the native build above.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DEGABROT_WERROR=ON >/dev/null
cmake --build build-web -j "$jobs"
# One file a feature, each in a process (and a browser) of its own, four at a time.
# The page's costs (hosting.test.mjs: an idle page's CPU among them) are measured after the
# others, on a machine their drawings leave alone.
(cd tests/web && export EGABROT_BINARY=../../build/egabrot &&
  node --test --test-concurrency=4 $(ls ./*.test.mjs | grep -v '/hosting\.test\.mjs$') &&
  node --test ./hosting.test.mjs)
