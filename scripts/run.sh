#!/usr/bin/env bash
# Installs what is missing, builds egabrot and starts it. Arguments go to egabrot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The desktop window is what a plain `egabrot` opens, so it is always built here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEGABROT_DESKTOP=ON >/dev/null
cmake --build build -j "$(nproc)" --target egabrot
exec build/egabrot "$@"
