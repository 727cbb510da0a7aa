#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages egabrot needs, when missing.
#
#   scripts/deps.sh          what building and running needs
#   scripts/deps.sh --web    that, and what building and serving the web page needs
#   scripts/deps.sh --windows  what scripts/windows.sh needs to build for Windows
#   scripts/deps.sh --test   all that, and what the test command needs too
set -euo pipefail

# Compiler, CMake, and the libraries the program links (Xlib: Alt+Enter with
# no window manager).
build=(
  build-essential cmake pkg-config
  zlib1g-dev libsdl2-dev libx11-dev
)
# clang and its sanitizer runtime for the second build; the test and benchmark
# libraries; a virtual X server and its driver for the window's own test; the
# validators of the desktop entry, the AppStream metainfo and the man page
# (lexgrog reads its NAME line as mandb does); dpkg-shlibdeps and the file
# command it runs for the .deb's dependencies, and lintian to check the .deb;
# git, which lists the sources the licence and format checks read, and the
# formatter they are checked against; Debian's cross compilers and qemu-user
# for the builds for other machines (cmake/cross/; their zlib and GoogleTest
# come unpacked from the targets' own packages: cross_roots below).
test=(
  g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool xauth python3
  desktop-file-utils appstream groff-base man-db dpkg-dev file lintian
  git clang-format
  chromium
)
# The web page: emscripten, the node its optimizer runs on with the acorn
# module it loads, python3's static server for scripts/web.sh, and bzip2
# and xz, which unpack zlib's source tarball (web_zlib below).
web=(
  emscripten node-acorn nodejs python3 bzip2 xz-utils
)

# Windows (scripts/windows.sh): Debian's MinGW-w64 cross compiler (the posix
# thread model, for std::thread) and its zlib; dpkg-source and xz, which
# unpack SDL2's source package; wine to run the tests and the installer;
# NSIS, which CPack makes the installer with; for --test, the virtual X
# server and xdotool of the window's test and python3 (its helpers, the zip).
windows=(
  cmake g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest dpkg-dev xz-utils
  wine wine64 nsis xvfb xdotool xauth python3
)

packages=("${build[@]}")
case "${1:-}" in
  "") ;;
  --web) packages+=("${web[@]}") ;;
  --windows) packages=("${windows[@]}") ;;
  --test) packages+=("${web[@]}" "${test[@]}" "${windows[@]}") ;;
  *) echo "usage: scripts/deps.sh [--web | --windows | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The browser tests drive Chromium with one npm package. Some builds of
# nodejs bring npm along, and Debian's npm then cannot be installed.
if [ "${1:-}" = --test ] && ! command -v npm >/dev/null; then missing+=(npm); fi
# That package, pinned by tests/web/package-lock.json; installed again only
# when the lock file is newer than what is installed.
web_test_deps() {
  [ "${1:-}" = --test ] || return 0
  local dir
  dir="$(dirname "$0")/../tests/web"
  [ "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ] && return 0
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
}

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# The cross builds' zlib and GoogleTest: those Debian packages of each target
# architecture, downloaded and unpacked into build-cross/root/ARCH, not
# installed (installed, a foreign C library would have to be the very
# version of this machine's, which mirrors do not always offer at once).
cross_roots() {
  [ "${1:-}" = --test ] || return 0
  local repo arch debs updated=0
  repo=$(cd "$(dirname "$0")/.." && pwd)
  for arch in arm64 s390x i386 armhf; do
    [ -f "$repo/build-cross/root/$arch/.unpacked" ] && continue
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      "${sudo[@]}" dpkg --add-architecture "$arch"
      updated=0
    fi
    [ "$updated" -eq 1 ] || { "${sudo[@]}" apt-get update -qq; updated=1; }
    debs=$(mktemp -d)
    chmod 755 "$debs" # apt downloads as its own user
    (cd "$debs" && apt-get download -qq "zlib1g-dev:$arch" "libgtest-dev:$arch")
    rm -rf "$repo/build-cross/root/$arch"
    mkdir -p "$repo/build-cross/root/$arch"
    for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$repo/build-cross/root/$arch"; done
    rm -rf "$debs"
    touch "$repo/build-cross/root/$arch/.unpacked"
  done
}

# The page's zlib (its PNGs, movies and history are the native code's):
# Debian's source package of this machine's release, from the Debian
# mirror apt already uses, through a deb-src list of its own (the machine's
# apt sources stay as they are). Its upstream tarball is unpacked into
# build-deps/zlib, where the web build (CMakeLists.txt) compiles it.
web_zlib() {
  case "${1:-}" in --web | --test) ;; *) return 0 ;; esac
  local repo suite uri apt
  repo=$(cd "$(dirname "$0")/.." && pwd)
  [ -f "$repo/build-deps/zlib/.unpacked" ] && return 0
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(IDENTIFIER)' |
    awk -v suite="$suite" '$2 == suite && $3 == "Packages" { print $1; exit }')
  [ -n "$uri" ] || { echo "egabrot: apt has no Debian mirror for $suite" >&2; exit 1; }
  apt=$(mktemp -d)
  mkdir -p "$apt/sources.d" "$apt/lists/partial" "$apt/source"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite" \
    >"$apt/sources.d/zlib.sources"
  local opts=(-qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.d"
    -o "Dir::State::Lists=$apt/lists" -o "APT::Sandbox::User=$(id -un)")
  apt-get "${opts[@]}" update
  (cd "$apt/source" && apt-get "${opts[@]}" source --download-only zlib)
  rm -rf "$repo/build-deps/zlib"
  mkdir -p "$repo/build-deps/zlib"
  tar -xf "$apt"/source/zlib_*.orig.tar.* -C "$repo/build-deps/zlib" --strip-components=1
  rm -rf "$apt"
  touch "$repo/build-deps/zlib/.unpacked"
}

[ ${#missing[@]} -eq 0 ] && { web_test_deps "${1:-}"; cross_roots "${1:-}"; web_zlib "${1:-}"; exit 0; }

echo "egabrot: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
web_test_deps "${1:-}"
cross_roots "${1:-}"
web_zlib "${1:-}"
