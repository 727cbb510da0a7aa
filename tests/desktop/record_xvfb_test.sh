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

work=$(mktemp -d "${TMPDIR:-/tmp}/egabrot-record.XXXXXX")
xvfb_pid=
egabrot_pid=
cleanup() {
    [ -n "$egabrot_pid" ] && kill -KILL "$egabrot_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
wait_for() {
    local tries=$(($1 * 5))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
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

for tool in Xvfb xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done
# Xvfb picks a free display itself; one started at the same moment by
# another test can lose the display it picked and end, so a display that
# does not answer is started again, up to three times.
x_ready() { xdotool getdisplaygeometry >/dev/null 2>&1; }
for attempt in 1 2 3; do
    rm -f display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display 2>xvfb.log &
    xvfb_pid=$!
    wait_for 30 test -s display || fail "Xvfb did not start: $(cat xvfb.log)"
    export DISPLAY=":$(head -n1 display)"
    wait_for 10 x_ready && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    [ "$attempt" -lt 3 ] || fail "Xvfb at $DISPLAY does not answer: $(cat xvfb.log)"
done

window_id() { xdotool search --name '^egabrot' 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_id)" ]; }
ended() { ! kill -0 "$egabrot_pid" 2>/dev/null; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$egabrot_pid/stat"; }
# Idle: two half-second spans in a row with at most one clock tick each.
wait_idle() {
    local quiet=0 tries=$(($1 * 2)) before after
    while [ "$quiet" -lt 2 ]; do
        kill -0 "$egabrot_pid" 2>/dev/null || fail "egabrot ended early: $(cat err.txt)"
        before=$(cpu_ticks)
        sleep 0.5
        after=$(cpu_ticks)
        if [ $((after - before)) -le 1 ]; then quiet=$((quiet + 1)); else quiet=0; fi
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "egabrot did not become idle within $1 s"
    done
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
"$egabrot" --threads 1 --record fixture.txt session.txt 2>err.txt &
egabrot_pid=$!
wait_for 60 has_window || fail "no window for the fixture: $(cat err.txt) (Xvfb: $(cat xvfb.log))"
wait_idle 300
close_window
[ "$status" -eq 0 ] || fail "the fixture's session ended with status $status: $(cat err.txt)"
[ "$(grep -cx 'key s' fixture.txt)" -eq 16 ] || fail "the fixture's record holds no drawing: $(cat fixture.txt)"

# Killed while catching up: the record stays whole; a SIGTERM says so.
for signal in KILL TERM; do
    cp fixture.txt rec.txt
    "$egabrot" --threads 1 --record rec.txt rec.txt 2>err.txt &
    egabrot_pid=$!
    wait_for 60 has_window || fail "no window for the record: $(cat err.txt)"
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
"$egabrot" --threads 1 --record dropped.txt 2>err.txt &
egabrot_pid=$!
wait_for 60 has_window || fail "no window for the drop: $(cat err.txt)"
wait_idle 60
timeout 20 xdotool windowfocus --sync "$(window_id)" || fail "the window did not take the focus"
xdotool key x
typed_x() { [ "$(tail -n1 dropped.txt)" = "key x" ]; }
wait_for 30 typed_x || fail "the record before the drop: $(cat dropped.txt)"
cp dropped.txt before-drop.txt
python3 "$here/xdnd_drop.py" "$(window_id)" file "$work/fixture.txt" || fail "the drop failed"
sleep 0.5
kill -KILL "$egabrot_pid"
wait "$egabrot_pid" 2>/dev/null || true
egabrot_pid=
cmp -s dropped.txt before-drop.txt || fail "a kill during the dropped session's replay left: $(cat dropped.txt)"

# Caught up: the same record, then the user's input after it.
cp fixture.txt rec.txt
"$egabrot" --threads 1 --record rec.txt rec.txt 2>err.txt &
egabrot_pid=$!
wait_for 60 has_window || fail "no window for the record: $(cat err.txt)"
wait_idle 300
cmp -s rec.txt fixture.txt || fail "caught up, the record is: $(cat rec.txt)"
timeout 20 xdotool windowfocus --sync "$(window_id)" || fail "the window did not take the focus"
xdotool key x
grew() { [ "$(tail -n1 rec.txt)" = "key x" ]; }
wait_for 30 grew || fail "the record did not go on with the user's key: $(tail -n2 rec.txt)"
close_window
[ "$status" -eq 0 ] || fail "the caught-up session ended with status $status: $(cat err.txt)"
[ "$(head -n -1 rec.txt)" = "$(cat fixture.txt)" ] || fail "the record lost its start: $(cat rec.txt)"
no_temporaries "caught up"

# A FIFO with a reader takes the record as it comes, as a file does.
cat fifo >fifo.txt &
reader_pid=$!
"$egabrot" --record fifo 2>err.txt &
egabrot_pid=$!
wait_for 60 has_window || fail "no window with --record to a FIFO: $(cat err.txt)"
wait_idle 60
timeout 20 xdotool windowfocus --sync "$(window_id)" || fail "the window did not take the focus"
xdotool key x
read_x() { [ "$(tail -n1 fifo.txt)" = "key x" ]; }
wait_for 30 read_x || fail "the FIFO's reader got: $(cat fifo.txt)"
close_window
[ "$status" -eq 0 ] || fail "the session recorded to a FIFO ended with status $status: $(cat err.txt)"
wait "$reader_pid" || fail "the FIFO's reader did not end with the session"
[ "$(head -n1 fifo.txt)" = "# egabrot session 2; replay: egabrot --headless --script FILE" ] ||
    fail "the FIFO's record has no header: $(cat fifo.txt)"

# A device that takes nothing: told once, the session goes on, status 1.
"$egabrot" --record /dev/full 2>err.txt &
egabrot_pid=$!
wait_for 60 has_window || fail "no window with --record /dev/full: $(cat err.txt)"
wait_idle 60
[ "$(cat err.txt)" = "egabrot: cannot write '/dev/full': No space left on device; the session goes on without that record" ] ||
    fail "--record /dev/full said: $(cat err.txt)"
close_window
[ "$status" -eq 1 ] || fail "--record /dev/full ended with status $status, not 1"
echo "PASS: record files stay whole, FIFOs do not block"
