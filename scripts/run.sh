#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building needs, builds egabrot and starts it in the folder this
# was run from, so the paths given to it are relative to that folder.
# Arguments go to egabrot.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/deps.sh"
# The desktop window is what a plain `egabrot` opens, so it is always built here.
# The build type is left as build/ has it (RelWithDebInfo when new; the test
# command makes it Release), so the two scripts do not rebuild each other's.
cmake -S "$repo" -B "$repo/build" -DEGABROT_DESKTOP=ON >/dev/null
cmake --build "$repo/build" -j "$(nproc)" --target egabrot
exec "$repo/build/egabrot" "$@"
