#!/usr/bin/env bash
# Installs what is missing, builds egabrot and starts it. Arguments go to egabrot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target egabrot
exec build/egabrot "$@"
