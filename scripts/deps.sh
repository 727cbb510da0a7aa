#!/usr/bin/env bash
# Installs the Debian packages egabrot needs, when missing.
#
#   scripts/deps.sh          what building and running needs
#   scripts/deps.sh --test   that, and what the test command needs too
set -euo pipefail

# Compiler, CMake, and the two libraries the program links.
build=(
  build-essential cmake pkg-config
  zlib1g-dev libsdl2-dev
)
# clang and its sanitizer runtime for the second build; the test and benchmark
# libraries; a virtual X server and its driver for the window's own test; the
# validators of the desktop entry, the AppStream metainfo and the man page;
# dpkg-shlibdeps for the .deb's dependencies.
test=(
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool xauth python3
  desktop-file-utils appstream groff-base dpkg-dev
)

packages=("${build[@]}")
case "${1:-}" in
  "") ;;
  --test) packages+=("${test[@]}") ;;
  *) echo "usage: scripts/deps.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "egabrot: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
