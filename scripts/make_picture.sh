#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rebuilds doc/egabrot.png, the README's picture, with the headless host: the
# explorer after a zoom into the valley between the set's main body and its
# largest bulb, drawn with 250 iterations, as the screen's 1400x1050 copy in
# square pixels (with its pHYs and tEXt chunks), which any viewer shows at
# 4:3 and, at its own size, sharp. Build egabrot first (scripts/run.sh
# or cmake); BUILD_DIR picks another build than build/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
egabrot=${BUILD_DIR:-$repo/build}/egabrot
[ -x "$egabrot" ] || { echo "make_picture.sh: build $egabrot first" >&2; exit 1; }

"$egabrot" --headless --script - --screenshot-4x3 "$repo/doc/egabrot.png" <<'SCRIPT'
# ITERATION: 250
key i
type 250
key enter
# ZOOM, then the rectangle's two corners, pressed one after the other
key z
click 192 157
click 206 167
# CLR applies the selection, START draws it
key c
key s
SCRIPT
