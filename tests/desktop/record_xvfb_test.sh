#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's --record file is never emptied or shortened before what
# replaces it is whole, and nothing before the window waits on a FIFO:
# - a run that cannot start (no display, a bad option) leaves the file as it was;
# - a FIFO nothing reads, or one to open that nothing writes, is refused at once;
# - `--record rec.txt rec.txt` killed (SIGKILL, SIGTERM) while it catches up
#   leaves rec.txt as it was, and no temporary beside it, as does a kill while a
#   session dropped on the window catches up; caught up, the file holds the same
#   record and goes on with the user's input;
# - a FIFO with a reader gets the record line by line;
# - a record file that cannot take the record (/dev/full) is told once, and the
#   session goes on, ending with status 1.
#
#   record_xvfb_test.sh path/to/egabrot
#
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
set -euo pipefail

egabrot=$(realpath "${1:?usage: record_xvfb_test.sh path/to/egabrot}")
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONDONTWRITEBYTECODE=1

# shellcheck source=tests/desktop/xvfb_common.sh
. "$here/xvfb_common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/egabrot-record.XXXXXX")
trap x_cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
cd "$work"
export XDG_STATE_HOME="$work/state" XDG_PICTURES_DIR="$work/pictures"
no_temporaries() {
    local left
    left=$(find "$work" -name '.egabrot-*')
    [ -z "$left" ] || fail "temporaries left behind ($1): $left"
}

# ---- Runs that cannot start, and FIFOs: no display needed ----
printf 'key s\nkey g\n' >mine.txt
cp mine.txt mine.orig
runs=(
    "1|no display available|env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $egabrot --record mine.txt"
    "2|--bogus|$egabrot --record mine.txt --bogus"
    "2|cannot|$egabrot --record mine.txt no-such-session.txt"
)
for run in "${runs[@]}"; do
    IFS='|' read -r want said command <<<"$run"
    status=0
    timeout 20 $command 2>err.txt || status=$?
    [ "$status" -eq "$want" ] || fail "'$command' gave status $status, not $want: $(cat err.txt)"
    grep -qF -- "$said" err.txt || fail "'$command' said: $(cat err.txt)"
    cmp -s mine.txt mine.orig || fail "'$command' changed the record file: $(cat mine.txt)"
done

mkfifo fifo
fifo_runs=(
    "1|egabrot: cannot write 'fifo': nothing reads from this FIFO (start its reader first)|--record fifo"
    "2|egabrot: fifo: not a regular file|fifo"
)
for run in "${fifo_runs[@]}"; do
    IFS='|' read -r want said args <<<"$run"
    status=0
    # shellcheck disable=SC2086
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$egabrot" $args 2>err.txt ||
        status=$?
    [ "$status" -eq "$want" ] || fail "'egabrot $args' gave status $status, not $want: $(cat err.txt)"
    [ "$(cat err.txt)" = "$said" ] || fail "'egabrot $args' said: $(cat err.txt)"
done

need_tools Xvfb xdotool python3
x_server_start

window_id() { xdotool search --name '^egabrot' 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_id)" ]; }
# egabrot with the arguments after $1, in the background, its window
# waited for; $1 tells which window in the failure.
open_window() {
    local which=$1
    shift
    "$egabrot" "$@" 2>err.txt &
    egabrot_pid=$!
    wait_for 60 has_window || fail "no window $which: $(cat err.txt) (Xvfb: $(cat xvfb.log))"
}
# The key x typed in the window, then waited for as the last line of the
# file $1 (the record as it stands); $2 tells the failure.
key_x_reaches() {
    timeout 20 xdotool windowfocus --sync "$(window_id)" || fail "the window did not take the focus"
    xdotool key x
    last_is_x() { [ "$(tail -n1 "$1")" = "key x" ]; }
    wait_for 30 last_is_x "$1" || fail "$2: $(cat "$1")"
}
close_window() {
    python3 "$here/x11_close.py" "$(window_id)" || fail "could not ask the window to close"
    wait_for 30 ended || fail "egabrot did not end when its window was closed"
    status=0
    wait "$egabrot_pid" || status=$?
    egabrot_pid=
}

# A session of a few drawings at the highest iteration limit, on one
# thread: its replay takes seconds. Opened once and caught up, its record
# (as the window writes it) is the fixture.
{
    printf 'key i\ntype 32767\nkey enter\n'
    for _ in $(seq 16); do printf 'key s\n'; done
} >session.txt
open_window "for the fixture" --threads 1 --record fixture.txt session.txt
wait_idle 300
close_window
[ "$status" -eq 0 ] || fail "the fixture's session ended with status $status: $(cat err.txt)"
[ "$(grep -cx 'key s' fixture.txt)" -eq 16 ] || fail "the fixture's record holds no drawing: $(cat fixture.txt)"

# Killed while catching up: the record stays whole; a SIGTERM says so.
for signal in KILL TERM; do
    cp fixture.txt rec.txt
    open_window "for the record" --threads 1 --record rec.txt rec.txt
    sleep 0.5
    kill "-$signal" "$egabrot_pid"
    wait_for 30 ended || fail "egabrot did not end at SIG$signal"
    wait "$egabrot_pid" 2>/dev/null || true
    egabrot_pid=
    cmp -s rec.txt fixture.txt || fail "SIG$signal during the catch-up left the record as: $(cat rec.txt)"
    no_temporaries "SIG$signal"
done

# A session dropped on the window: the record file keeps the session before
# until the dropped one has caught up, so a kill meanwhile loses nothing.
open_window "for the drop" --threads 1 --record dropped.txt
wait_idle 60
key_x_reaches dropped.txt "the record before the drop"
cp dropped.txt before-drop.txt
python3 "$here/xdnd_drop.py" "$(window_id)" file "$work/fixture.txt" || fail "the drop failed"
sleep 0.5
kill -KILL "$egabrot_pid"
wait "$egabrot_pid" 2>/dev/null || true
egabrot_pid=
cmp -s dropped.txt before-drop.txt || fail "a kill during the dropped session's replay left: $(cat dropped.txt)"

# Caught up: the same record, then the user's input after it.
cp fixture.txt rec.txt
open_window "for the record" --threads 1 --record rec.txt rec.txt
wait_idle 300
cmp -s rec.txt fixture.txt || fail "caught up, the record is: $(cat rec.txt)"
key_x_reaches rec.txt "the record did not go on with the user's key"
close_window
[ "$status" -eq 0 ] || fail "the caught-up session ended with status $status: $(cat err.txt)"
[ "$(head -n -1 rec.txt)" = "$(cat fixture.txt)" ] || fail "the record lost its start: $(cat rec.txt)"
no_temporaries "caught up"

# A FIFO with a reader takes the record as it comes, as a file does.
cat fifo >fifo.txt &
reader_pid=$!
open_window "with --record to a FIFO" --record fifo
wait_idle 60
key_x_reaches fifo.txt "the FIFO's reader got"
close_window
[ "$status" -eq 0 ] || fail "the session recorded to a FIFO ended with status $status: $(cat err.txt)"
wait "$reader_pid" || fail "the FIFO's reader did not end with the session"
[ "$(head -n1 fifo.txt)" = "# egabrot session 2; replay: egabrot --headless --script FILE" ] ||
    fail "the FIFO's record has no header: $(cat fifo.txt)"

# A device that takes nothing: told once, the session goes on, status 1.
open_window "with --record /dev/full" --record /dev/full
wait_idle 60
[ "$(cat err.txt)" = "egabrot: cannot write '/dev/full': No space left on device; the session goes on without that record" ] ||
    fail "--record /dev/full said: $(cat err.txt)"
close_window
[ "$status" -eq 1 ] || fail "--record /dev/full ended with status $status, not 1"
echo "PASS: record files stay whole, FIFOs do not block"
