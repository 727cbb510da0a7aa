#!/usr/bin/env bash
# Installs the Debian packages egabrot needs to build, test and run, when missing.
set -euo pipefail

packages=(
  build-essential cmake clang libclang-rt-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libsdl2-dev
  xvfb xdotool xauth python3
)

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
