#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws every view of tests/cross/views/ headless with a reference build and
# with another machine's build, and compares their screenshots and states
# byte for byte.
#   tests/cross/compare_views.sh LABEL OUT_DIR REFERENCE_EGABROT COMMAND...
# COMMAND is how the other build's egabrot runs here (under qemu-user, or
# natively); the outputs land in OUT_DIR/reference and OUT_DIR/LABEL, so
# that runs for several machines at once each get an OUT_DIR of their own.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: compare_views.sh LABEL OUT_DIR REFERENCE_EGABROT COMMAND..." >&2; exit 2; }
label=$1 out=$2 reference=$3
shift 3
views=$(cd "$(dirname "$0")/views" && pwd)
mkdir -p "$out/reference" "$out/$label"
failed=0 count=0
for script in "$views"/*.txt; do
  name=$(basename "$script" .txt)
  count=$((count + 1))
  "$reference" --headless --script "$script" --screenshot "$out/reference/$name.png" \
    --state "$out/reference/$name.json"
  "$@" --headless --script "$script" --screenshot "$out/$label/$name.png" \
    --state "$out/$label/$name.json"
  for kind in png json; do
    if ! cmp -s "$out/reference/$name.$kind" "$out/$label/$name.$kind"; then
      echo "FAIL: $label draws view $name differently ($kind): see $out/$label/" >&2
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] && echo "$label: the $count views are byte-identical to the reference"
exit "$failed"
