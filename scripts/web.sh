#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page (emscripten) into build-web/page and serves that folder
# on 127.0.0.1 with a plain static server.
#   scripts/web.sh [PORT]      (default 8000)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
scripts/deps.sh --web
# Debian's emscripten runs its optimizer on Debian's node, which finds the
# node modules it needs (acorn) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
echo "egabrot: serving build-web/page at http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/page
