#!/usr/bin/env bash
# Installs the Debian packages egabrot needs to build, test and run, when missing.
set -euo pipefail

packages=(
  build-essential cmake clang libclang-rt-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libsdl2-dev
  xvfb xdotool xauth python3
  emscripten chromium node-acorn nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Some builds of nodejs bring npm along, and Debian's npm then cannot be installed.
command -v npm >/dev/null || missing+=(npm)
# The browser tests' one npm package, pinned by tests/web/package-lock.json;
# installed again only when the lock file is newer than what is installed.
web_test_deps() {
  local web
  web="$(dirname "$0")/../tests/web"
  [ -d "$web" ] || return 0
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
}

[ ${#missing[@]} -eq 0 ] && { web_test_deps; exit 0; }

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "egabrot: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
web_test_deps
