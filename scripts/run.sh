#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building needs, builds egabrot and starts it in the folder this
# was run from, so the paths given to it are relative to that folder.
# Arguments go to egabrot.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/deps.sh"
# build/ is configured as scripts/test.sh configures it (a changed compiler
# or flag would make CMake throw the folder away, or rebuild all of it), and
# the desktop window, which a plain `egabrot` opens, is always built.
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DEGABROT_WERROR=ON -DEGABROT_DESKTOP=ON >/dev/null
cmake --build "$repo/build" -j "$(nproc)" --target egabrot
exec "$repo/build/egabrot" "$@"
