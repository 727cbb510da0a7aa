#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop window end to end, in a real X server (Xvfb) driven by xdotool:
# draw, zoom with the pointer, draw the zoomed window and stop it with t, take a Ctrl+F5
# screenshot (into XDG_PICTURES_DIR's egabrot folder, with its 4:3 copy and the
# title telling of it), measure the idle CPU share, close the window. Then the
# session's record, run headless, must end on the same screen as the screenshot.
# Then the screenshot, opened headless, in the window and dropped on it (with
# a page link and a PNG that holds no session), must give the same screen.
# Then a session killed with SIGKILL mid-drawing must leave a record that
# replays, SIGHUP must end one as closing does, a session paced at a period
# machine must replay unpaced to its screen (and write a movie with Ctrl+F6),
# and an unwritable --record must fail before a window opens.
#
#   xvfb_test.sh path/to/egabrot
#
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine).
# With EGABROT_XVFB_KEEP=DIR the session's files are copied to DIR at the end.
set -euo pipefail

egabrot=$(realpath "${1:?usage: xvfb_test.sh path/to/egabrot}")
here=$(cd "$(dirname "$0")" && pwd)
origin=$PWD
# The X11 helpers import x11lib.py beside them: no bytecode cache in the tree.
export PYTHONDONTWRITEBYTECODE=1

# shellcheck source=tests/desktop/xvfb_common.sh
. "$here/xvfb_common.sh"
need_tools Xvfb xdotool python3

work=$(mktemp -d "${TMPDIR:-/tmp}/egabrot-xvfb.XXXXXX")
trap x_cleanup EXIT

fail() {
    echo "FAIL: $*"
    local keep="$origin/desktop_xvfb_failure"
    rm -rf "$keep" && mkdir -p "$keep" && cp -r "$work"/. "$keep"/ 2>/dev/null || true
    echo "the session's files are kept in $keep"
    exit 1
}

x_server_start

cd "$work"
# The window keeps its session in the state folder and its screenshots in
# the pictures folder: the test's own.
export XDG_STATE_HOME="$work/state"
export XDG_PICTURES_DIR="$work/pictures"
export XDG_CONFIG_HOME="$work/config"
"$egabrot" --threads 1 --record rec.txt >out.txt 2>err.txt &
egabrot_pid=$!

# The title may carry a message (a plain start tells of the kept sessions).
window_id() { xdotool search --name '^egabrot' 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_id)" ]; }
wait_for 60 has_window || fail "no egabrot window appeared"
win=$(window_id)
timeout 20 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"

# What a dock matches to the desktop entry (StartupWMClass) and shows.
props=$(python3 "$here/x11_props.py" "$win")
grep -qx 'class egabrot egabrot' <<<"$props" || fail "the window's WM_CLASS: $props"
grep -qx 'icon 64x64' <<<"$props" || fail "the window has no 64x64 icon: $props"
grep -qx 'StartupWMClass=egabrot' "$here/../../host/desktop/io.github.egabrot.desktop" ||
    fail "the desktop entry does not name the window's class"

clk_tck=$(getconf CLK_TCK)
# The process's share of one core over $1 seconds, in hundredths of a per cent.
cpu_share() {
    local before after
    before=$(cpu_ticks)
    sleep "$1"
    after=$(cpu_ticks)
    echo $(((after - before) * 10000 / ($1 * clk_tck)))
}
percent() { echo "$(($1 / 100)).$(printf %02d $(($1 % 100)))"; }

wait_idle 60
xdotool key s
sleep 0.5
wait_idle 120

# ZOOM puts the driver's pointer at (0, 0) and the host pointer follows it to
# the picture's top-left corner; the corners are marked only after that, so
# the jump cannot overtake them.
xdotool mousemove --window "$win" 320 240
eval "$(xdotool getwindowgeometry --shell "$win")"
win_x=$X win_y=$Y
xdotool key z
pointer_at_origin() {
    eval "$(xdotool getmouselocation --shell)"
    [ $((X - win_x)) -le 1 ] && [ $((Y - win_y)) -le 1 ]
}
wait_for 30 pointer_at_origin || fail "the pointer did not follow the driver to (0, 0)"
xdotool mousemove --window "$win" 100 120
sleep 0.3
xdotool click 1
sleep 0.3
# Waiting for the second press is a wait too: the outline is drawn again at
# every pass, but an unchanged screen is not presented again.
share=$(cpu_share 2)
echo "CPU share while the selection waits for its second corner: $(percent "$share") %"
[ "$share" -le 200 ] || fail "CPU share above 2 % while the rubber band waits"
xdotool mousemove --window "$win" 180 170
sleep 0.2
xdotool mousemove --window "$win" 260 260
sleep 0.3
xdotool click 1
sleep 0.3
# The highest iteration limit on one thread (--threads 1 above) makes the
# zoomed drawing last a few seconds, so t stops it halfway: the record must
# then tell the very poll at which the busy explorer got the key, polls the
# drawing counted off the poll credit included.
xdotool key i
xdotool type 32767
xdotool key Return
xdotool key c
xdotool key s
sleep 0.7
xdotool key t
wait_idle 120
grep -qE '^after [0-9]+ polls key t$' rec.txt ||
    echo "note: the drawing ended before t came; the stop was not exercised"

# Alt+Enter with no window manager (this Xvfb runs none): the window covers
# the screen itself, so the picture fits it; the second gives its size back.
window_size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'; }
windowed=$(window_size)
xdotool key alt+Return
covers() { [ "$(window_size)" = 1024x768 ]; }
wait_for 10 covers || fail "Alt+Enter left the window at $(window_size), not the screen's 1024x768"
xdotool key alt+Return
windowed_again() { [ "$(window_size)" = "$windowed" ]; }
wait_for 10 windowed_again || fail "the second Alt+Enter left the window at $(window_size), not $windowed"

xdotool key ctrl+F5
two_lines() { [ "$(wc -l <out.txt)" -ge 2 ]; }
wait_for 30 two_lines || fail "Ctrl+F5 printed no screenshot paths"
shot=$(sed -n 1p out.txt)
copy=$(sed -n 2p out.txt)
[ "$shot" = "$work/pictures/egabrot/egabrot-0001.png" ] || fail "unexpected screenshot path '$shot'"
[ "$copy" = "$work/pictures/egabrot/egabrot-0001-4x3.png" ] || fail "unexpected copy path '$copy'"
wait_for 10 test -s "$shot" || fail "no screenshot at $shot"
wait_for 10 test -s "$copy" || fail "no 4:3 copy at $copy"
title() { xdotool getwindowname "$win"; }
[ "$(title)" = "egabrot: view 2 of 2 - Saved egabrot-0001.png in $work/pictures/egabrot" ] || fail "the title says '$(title)' after Ctrl+F5"

# While the explorer waits for input the process sleeps.
share=$(cpu_share 3)
echo "idle CPU share: $(percent "$share") %"
[ "$share" -le 200 ] || fail "idle CPU share above 2 %"
plain_title() { [ "$(title)" = "egabrot: view 2 of 2" ]; }
wait_for 10 plain_title || fail "the title still says '$(title)'"

python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
status=0
wait "$egabrot_pid" || status=$?
egabrot_pid=
[ "$status" -eq 0 ] || fail "egabrot ended with status $status: $(cat err.txt)"

# The record holds what the explorer got: the keys and presses, not the host's own keys.
grep -qx 'key s' rec.txt || fail "the record lacks 'key s'"
[ "$(grep -c 'click$' rec.txt)" -eq 2 ] || fail "the record should hold two clicks"
! grep -qi 'f5' rec.txt || fail "the host's Ctrl+F5 was recorded"

[ "$(python3 "$here/png_indexes.py" --phys "$shot")" = "48 35 0" ] ||
    fail "the screenshot's pHYs does not give the 4:3 pixel shape"
python3 "$here/png_indexes.py" --4x3 "$shot" "$copy" || fail "the 4:3 copy is not the screen's"

"$egabrot" --headless --script rec.txt --screenshot replay.png 2>replay.err ||
    fail "the headless replay failed: $(cat replay.err)"
python3 "$here/png_indexes.py" "$shot" replay.png ||
    fail "the headless replay of the record ends on another screen"
# The screenshot carries the session that led to it: opened headless, and
# in the window (which replays it, then is the user's), it gives the same
# screen; a file with no session is refused before any window opens.
"$egabrot" --headless --script "$shot" --screenshot reopened.png 2>reopened.err ||
    fail "the headless replay of the screenshot failed: $(cat reopened.err)"
python3 "$here/png_indexes.py" "$shot" reopened.png ||
    fail "the screenshot reopened headless ends on another screen"
XDG_PICTURES_DIR="$work/opened" "$egabrot" --record opened.txt "$shot" >opened.out 2>opened.err &
egabrot_pid=$!
find_window "no focus" "for the screenshot"
# The window opens before the replay has caught up; the title tells of the
# opening once it has (after the view the replay reached).
opened_title() {
    case "$(title)" in
    "egabrot: view "*" - Opened egabrot-0001.png") return 0 ;;
    *) return 1 ;;
    esac
}
wait_for 30 opened_title || fail "the title says '$(title)' on opening"
timeout 20 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"
wait_idle 120
xdotool key ctrl+F5
opened_shot() { [ -s "$work/opened/egabrot/egabrot-0001.png" ]; }
wait_for 30 opened_shot || fail "Ctrl+F5 wrote nothing after opening the screenshot"
python3 "$here/png_indexes.py" "$shot" "$work/opened/egabrot/egabrot-0001.png" ||
    fail "the screenshot opened in the window ends on another screen"
xdotool key g
wait_idle 60
[ "$(tail -n1 opened.txt)" = "key g" ] || fail "the opened session's record does not go on with the user's key"
head -n -1 opened.txt >opened-prefix.txt
"$egabrot" --headless --script opened-prefix.txt --screenshot opened-replay.png 2>replay.err ||
    fail "the opened session's record did not replay: $(cat replay.err)"
python3 "$here/png_indexes.py" "$shot" opened-replay.png ||
    fail "the opened session's record, up to the user's key, ends on another screen"

# Dropped on the window: a PNG without a session is refused and the session
# goes on; a page link (as text) and then the screenshot each take the
# session's place, the record starting again with them.
icon=$(realpath "$here/../../host/desktop/icons/16x16.png")
python3 "$here/xdnd_drop.py" "$win" file "$icon" || fail "the drop of a PNG without a session failed"
refused_title() {
    case "$(title)" in
    "egabrot: Not opened: $icon: the PNG holds no session"* | \
        "egabrot: view "*" - Not opened: $icon: the PNG holds no session"*) ;;
    *) false ;;
    esac
}
wait_for 10 refused_title || fail "the title says '$(title)' after a refused drop"
wait_idle 30
[ "$(tail -n1 opened.txt)" = "key g" ] || fail "a refused drop changed the record"
mkfifo "$work/pipe"
python3 "$here/xdnd_drop.py" "$win" file "$work/pipe" || fail "the drop of a FIFO failed"
fifo_title() {
    local now
    now=$(title)
    [ "${now#egabrot: view * - }" = "Not opened: $work/pipe: not a regular file" ] ||
        [ "$now" = "egabrot: Not opened: $work/pipe: not a regular file" ]
}
wait_for 10 fifo_title || fail "the title says '$(title)' after a FIFO was dropped"
link='http://127.0.0.1:8000/#s=U1ZITU9MKsovUShOLS7OzM-zVihKLchJrLSCS-jqZqQmpuSkFhcr6OoWJxdlFpQouHn6uHJlp1YqZHKVVBakKhgbgHmpeSWpRWBWMRcA'
"$egabrot" --headless --script "$link" --screenshot link.png 2>link.err ||
    fail "the link did not replay headless: $(cat link.err)"
python3 "$here/xdnd_drop.py" "$win" text "$link" || fail "the drop of a link failed"
wait_idle 60
xdotool key ctrl+F5
second_shot() { [ -s "$work/opened/egabrot/egabrot-0002.png" ]; }
wait_for 30 second_shot || fail "Ctrl+F5 wrote nothing after the link was dropped"
python3 "$here/png_indexes.py" link.png "$work/opened/egabrot/egabrot-0002.png" ||
    fail "the dropped link ends on another screen than its headless replay"
grep -qx 'type 30' opened.txt && ! grep -qx 'key g' opened.txt ||
    fail "the record did not start again with the dropped link's session"
python3 "$here/xdnd_drop.py" "$win" file "$shot" || fail "the drop of the screenshot failed"
wait_idle 120
xdotool key ctrl+F5
third_shot() { [ -s "$work/opened/egabrot/egabrot-0003.png" ]; }
wait_for 30 third_shot || fail "Ctrl+F5 wrote nothing after the screenshot was dropped"
python3 "$here/png_indexes.py" "$shot" "$work/opened/egabrot/egabrot-0003.png" ||
    fail "the dropped screenshot ends on another screen"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
wait "$egabrot_pid" || fail "egabrot ended badly after opening a screenshot: $(cat opened.err)"
egabrot_pid=
"$egabrot" --headless --script opened.txt --screenshot dropped-replay.png 2>replay.err ||
    fail "the record after the drops did not replay: $(cat replay.err)"
python3 "$here/png_indexes.py" "$shot" dropped-replay.png ||
    fail "the record after the drops ends on another screen"
# A record cut short in its last line (by a kill) opens up to that line,
# with a warning that names it.
{ cat opened-prefix.txt; printf 'key ent'; } >cut.txt
XDG_PICTURES_DIR="$work/cut" "$egabrot" cut.txt >cut.out 2>cut.err &
egabrot_pid=$!
find_window "for the cut record"
wait_idle 120
xdotool key ctrl+F5
cut_shot() { [ -s "$work/cut/egabrot/egabrot-0001.png" ]; }
wait_for 30 cut_shot || fail "Ctrl+F5 wrote nothing after opening the cut record"
python3 "$here/png_indexes.py" "$shot" "$work/cut/egabrot/egabrot-0001.png" ||
    fail "the cut record opened in the window ends on another screen"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
wait "$egabrot_pid" || fail "egabrot ended badly after opening a cut record: $(cat cut.err)"
egabrot_pid=
grep -q "^egabrot: cut.txt:$(wc -l <cut.txt | awk '{print $1 + 1}'): " cut.err ||
    fail "the cut record's warning said: $(cat cut.err)"
status=0
timeout 20 "$egabrot" --no-messages "$here/../../host/desktop/icons/16x16.png" 2>plain.err || status=$?
[ "$status" -eq 2 ] || fail "a PNG without a session gave status $status, not 2"
grep -q "^egabrot: .*16x16.png: the PNG holds no session (no zTXt chunk 'egabrot-session')$" plain.err ||
    fail "a PNG without a session said: $(cat plain.err)"

# A session killed in the middle of a drawing keeps in its record every
# input handed over before the kill, each line whole, and replays.
start_session() {
    "$egabrot" --record "$@" >"$1.out" 2>"$1.err" &
    egabrot_pid=$!
    wait_for 60 has_window || fail "no egabrot window appeared for $1"
    win=$(window_id)
    timeout 20 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"
    wait_idle 60
}
start_session killed.txt
for field in x y i; do
    xdotool key "$field"
    xdotool type "$([ "$field" = i ] && echo 30000 || echo 2000)"
    xdotool key Return
done
xdotool key s
sleep 1
kill -0 "$egabrot_pid" 2>/dev/null || fail "egabrot ended before it was killed"
kill -KILL "$egabrot_pid"
wait "$egabrot_pid" 2>/dev/null || true
egabrot_pid=
[ "$(tail -n1 killed.txt)" = "key s" ] || fail "the killed session's record does not end in the key s that began its drawing"
"$egabrot" --headless --script killed.txt --state killed.json --timeout 300 2>killed.err ||
    fail "the replay of the killed session's record failed: $(cat killed.err)"
grep -q '"iterations": 30000' killed.json || fail "the replay did not get the session's iterations"

# SIGHUP ends the window as closing it does: status 0, the record whole.
start_session hangup.txt
xdotool key x
sleep 0.5
kill -HUP "$egabrot_pid"
wait_for 30 ended || fail "egabrot did not end at SIGHUP"
status=0
wait "$egabrot_pid" || status=$?
egabrot_pid=
[ "$status" -eq 0 ] || fail "egabrot ended with status $status at SIGHUP: $(cat hangup.txt.err)"
[ "$(tail -n1 hangup.txt)" = "key x" ] || fail "the record at SIGHUP does not end in key x"

# Back and forward: 21 views, drawn with the keyboard's zoom, then walked
# back to the start (Alt+Left and the mouse's back button) and forward again
# (Alt+Right, the forward button). At each point the title tells where the
# session is, the record is cut to the point's, and a headless run of that
# record ends on the point's screen (and sampling, in the screenshot's tEXt).
views=21
start_session history.txt --no-mouse
# The title says $1, alone or before a message.
title_is() {
    local now
    now=$(title)
    [ "$now" = "$1" ] || [ "${now#"$1 - "}" != "$now" ]
}
shots=0
# Ctrl+F5 at point $1, with the record as it stands then.
shoot_point() {
    cp history.txt "point-$1-$shots.txt"
    shots=$((shots + 1))
    xdotool key ctrl+F5
    lines_now() { [ "$(wc -l <history.txt.out)" -ge $((shots * 2)) ]; }
    wait_for 30 lines_now || fail "no screenshot at point $1"
    mv "$(sed -n "$((shots * 2 - 1))p" history.txt.out)" "point-$1-$((shots - 1)).png"
}
xdotool key s
wait_for 60 title_is "egabrot: view 1 of 1" || fail "the title says '$(title)' after the first view"
shoot_point 1
for k in $(seq 2 $views); do
    xdotool key z
    xdotool key --delay 1 $(printf 'Left %.0s' $(seq $((10 + k)))) $(printf 'Up %.0s' $(seq $((5 + k))))
    xdotool key Return
    xdotool key --delay 1 $(printf 'Right %.0s' $(seq 40)) $(printf 'Down %.0s' $(seq 30))
    xdotool key Return c s
    wait_for 60 title_is "egabrot: view $k of $k" || fail "the title says '$(title)' after view $k"
done
for k in $(seq $((views - 1)) -1 0); do
    if [ $((k % 2)) -eq 0 ]; then xdotool key alt+Left; else xdotool click 8; fi
    want="egabrot: view $k of $views"
    [ "$k" -eq 0 ] && want="egabrot: start of $views views"
    wait_for 30 title_is "$want" || fail "the title says '$(title)' after going back to $k"
    shoot_point "$k"
done
for k in $(seq 1 $views); do
    if [ $((k % 2)) -eq 0 ]; then xdotool key alt+Right; else xdotool click 9; fi
    wait_for 30 title_is "egabrot: view $k of $views" || fail "the title says '$(title)' after going forward to $k"
done
shoot_point $views
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
wait "$egabrot_pid" || fail "the history session ended with a failure: $(cat history.txt.err)"
egabrot_pid=
for record in point-*.txt; do
    shot=${record%.txt}.png
    "$egabrot" --headless --no-mouse --script "$record" --screenshot "replay-$shot" 2>replay.err ||
        fail "the headless replay of $record failed: $(cat replay.err)"
    python3 "$here/png_indexes.py" "$shot" "replay-$shot" ||
        fail "$record, replayed, does not end on the screen of its point"
    [ "$(python3 "$here/png_indexes.py" --text "$shot")" = "$(python3 "$here/png_indexes.py" --text "replay-$shot")" ] ||
        fail "$record, replayed, does not end on the sampling of its point"
done
! grep -qE '^(back|forward)' history.txt || fail "the record holds a back or forward"
# The kept sessions, the last first: --sessions prints each one's path last.
latest_session() { "$egabrot" --sessions | sed -n "${1:-1}s/.*  //p"; }
cmp -s history.txt "$(latest_session)" ||
    fail "the session file is not the session's record"

# A script opened in the window goes back and forward as headless: it ends
# on the headless run's screen. After a Forward and a Back the session file
# is the point's record, and input given after it is appended; a record that
# is a pipe cannot go back, and stops with a warning.
printf 'key s\nkey z\nclick 100 100\nclick 300 250\nkey c\nkey s\nback\nforward\nback\n' >jumps.txt
"$egabrot" --headless --script jumps.txt --screenshot jumps-headless.png 2>jumps.err ||
    fail "the headless run of jumps.txt failed: $(cat jumps.err)"
"$egabrot" --record >(cat >jumps-piped.txt) jumps.txt >jumps.out 2>jumps.err &
egabrot_pid=$!
find_window "for jumps.txt"
wait_for 60 title_is "egabrot: view 1 of 2" || fail "the title says '$(title)' after jumps.txt"
xdotool key alt+Right
wait_for 30 title_is "egabrot: view 2 of 2" || fail "the title says '$(title)' after Forward"
# The user's pointer stays where it is across a Back, though the program set
# the driver's between the two views (ZOOM).
xdotool mousemove --window "$win" 200 150
moved_on() { grep -q 'move' "$(latest_session)"; }
wait_for 30 moved_on || fail "the pointer's move did not reach the session file"
pointer=$(xdotool getmouselocation --shell | head -n2)
xdotool key alt+Left
wait_for 30 title_is "egabrot: view 1 of 2" || fail "the title says '$(title)' after Back"
xdotool key g
jumps_on() { grep -q 'key g$' "$(latest_session)"; }
wait_for 30 jumps_on || fail "the key after jumps.txt did not reach the session file"
[ "$(xdotool getmouselocation --shell | head -n2)" = "$pointer" ] ||
    fail "Back moved the user's pointer to the driver's"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
# Status 1: the piped record is not whole.
status=0
wait "$egabrot_pid" || status=$?
egabrot_pid=
[ "$status" -eq 1 ] || fail "the session of jumps.txt ended with status $status: $(cat jumps.err)"
cp "$(latest_session)" jumps-session.txt
head -n1 jumps-session.txt | grep -q '^# egabrot session' && [ "$(sed -n 2p jumps-session.txt)" = "key s" ] &&
    ! grep -q 'key z' jumps-session.txt && tail -n1 jumps-session.txt | grep -q 'key g$' ||
    fail "the session file after jumps.txt is not its point's record and the key after: $(cat jumps-session.txt)"
grep -q "is not a regular file and cannot go back with the session" jumps.err ||
    fail "the piped record did not stop at the first Back: $(cat jumps.err)"
grep -v 'key g$' jumps-session.txt >jumps-point.txt
"$egabrot" --headless --script jumps-point.txt --screenshot jumps-window.png 2>jumps.err ||
    fail "the replay of the point's record failed: $(cat jumps.err)"
python3 "$here/png_indexes.py" jumps-headless.png jumps-window.png ||
    fail "jumps.txt in the window does not end on its headless screen"

# A session killed with SIGKILL is resumed by --resume: replayed to the very
# screen it had, then the user's, the session file going on from there.
"$egabrot" >resume.out 2>resume.err &
egabrot_pid=$!
wait_for 60 has_window || fail "no egabrot window appeared for the session to resume"
win=$(window_id)
timeout 20 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"
xdotool key s
wait_for 60 title_is "egabrot: view 1 of 1" || fail "the title says '$(title)' after the first view"
xdotool key i
xdotool type 90
xdotool key Return g s
wait_for 60 title_is "egabrot: view 2 of 2" || fail "the title says '$(title)' after the second view"
xdotool key ctrl+F5
killed_shot() { [ "$(wc -l <resume.out)" -ge 2 ]; }
wait_for 30 killed_shot || fail "no screenshot before the kill"
before_kill=$(sed -n 1p resume.out)
kill -KILL "$egabrot_pid"
wait "$egabrot_pid" 2>/dev/null || true
egabrot_pid=
killed_session=$(latest_session)
cp "$killed_session" killed-session.txt
head -n1 killed-session.txt | grep -q '^# egabrot session' ||
    fail "the session file does not start with the record's first line: $(head -n2 killed-session.txt)"
# A last line cut short is left out, with one warning that names the file once.
printf 'clik' >>"$killed_session"
# A plain start after the kill keeps the killed session, and says how to
# get it back; its own input makes a session of its own.
"$egabrot" >plain.out 2>plain.err &
egabrot_pid=$!
find_window "for a plain start after the kill"
welcome() {
    case "$(title)" in
    "egabrot: Your last session is kept: egabrot --resume opens it (egabrot --sessions lists "*) ;;
    *) false ;;
    esac
}
wait_for 10 welcome || fail "a plain start after a kill says '$(title)'"
xdotool key g
wait_for 10 test "$(latest_session)" != "$killed_session" || fail "the plain start's input made no session of its own"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
wait "$egabrot_pid" || fail "the plain start ended badly: $(cat plain.err)"
egabrot_pid=
[ "$(latest_session 2)" = "$killed_session" ] || fail "the killed session is not second in: $("$egabrot" --sessions)"
"$egabrot" --resume 2 >resumed.out 2>resumed.err &
egabrot_pid=$!
find_window "no focus" "for --resume"
resumed_title() { [ "${1#egabrot: }" != "$1" ] && [ "${1% - Resumed "${killed_session##*/}"}" != "$1" ]; }
titles=
seen_resumed() {
    local now
    now=$(title)
    titles+="$now; "
    resumed_title "$now" && title_is "egabrot: view 2 of 2"
}
wait_for 60 seen_resumed || fail "the titles after resuming: $titles"
timeout 20 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"
xdotool key ctrl+F5
resumed_shot() { [ "$(wc -l <resumed.out)" -ge 2 ]; }
wait_for 30 resumed_shot || fail "no screenshot after resuming"
python3 "$here/png_indexes.py" "$before_kill" "$(sed -n 1p resumed.out)" ||
    fail "the resumed session is not on the screen it was killed at"
xdotool key alt+Left
wait_for 30 title_is "egabrot: view 1 of 2" || fail "the title says '$(title)' after Back in the resumed session"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its window was closed"
wait "$egabrot_pid" || fail "the resumed session ended badly: $(cat resumed.err)"
egabrot_pid=
grep -qx "egabrot: $killed_session:[0-9]*: the last line is cut short (unknown command 'clik'); replayed up to it" resumed.err ||
    fail "the resumed session's cut line was not told once: $(cat resumed.err)"
[ "$(latest_session)" = "$killed_session" ] || fail "the resumed session is not the latest: $("$egabrot" --sessions)"
grep -qx 'key g' "$killed_session" &&
    fail "the session file was not cut back to view 1 by Back"
[ "$(stat -c %a "$XDG_STATE_HOME/egabrot")" = 700 ] || fail "the state folder is not the user's alone"

# A paced session: the title names the machine; at the 386-25's pace the
# default view takes some 100 s, so Back a second and a half in stops it
# mid-drawing (t, at a poll the record tells), then goes back to the start,
# and Forward comes to the stopped drawing again. Ctrl+F12 and Ctrl+F10 are the
# window's own and change only the title; Ctrl+F6 writes the session as a
# movie. The record replays unpaced, headless, to the window's screen.
XDG_PICTURES_DIR="$work/paced" "$egabrot" --speed 386-25 --record paced.txt >paced.out 2>paced.err &
egabrot_pid=$!
find_window "for --speed"
# The machine, after the view when there is one.
machine_title() {
    local now
    now=$(title)
    [ "$now" = "egabrot: $1" ] || [ "${now#egabrot: view * - }" = "$1" ]
}
wait_for 10 machine_title "386DX + 387, 25 MHz" || fail "the title says '$(title)' at --speed 386-25"
wait_idle 60
xdotool key s
sleep 1.5
xdotool key alt+Left
wait_for 10 title_is "egabrot: start of 1 view" || fail "Back during the paced drawing left the title at '$(title)'"
xdotool key alt+Right
wait_for 10 title_is "egabrot: view 1 of 1" || fail "Forward to the stopped drawing left the title at '$(title)'"
grep -qE '^after [0-9]+ polls key t$' paced.txt || fail "Back did not stop the paced drawing at a poll"
xdotool key ctrl+F12
wait_for 10 machine_title "386DX + 387, 33 MHz" || fail "the title says '$(title)' after Ctrl+F12"
xdotool key ctrl+F10
wait_for 10 machine_title "turbo (386DX + 387, 33 MHz)" || fail "the title says '$(title)' after Ctrl+F10"
xdotool key ctrl+F5
paced_shot() { [ "$(wc -l <paced.out)" -ge 2 ]; }
wait_for 30 paced_shot || fail "Ctrl+F5 printed no screenshot paths in the paced session"
xdotool key ctrl+F6
paced_movie() { [ "$(wc -l <paced.out)" -ge 3 ]; }
wait_for 60 paced_movie || fail "Ctrl+F6 printed no movie path: $(cat paced.err)"
movie=$(sed -n 3p paced.out)
[ "$movie" = "$work/paced/egabrot/egabrot-movie-0001.png" ] || fail "unexpected movie path '$movie'"
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(d[:8] != b"\x89PNG\r\n\x1a\n" or b"acTL" not in d)' "$movie" ||
    fail "Ctrl+F6 wrote no animated PNG"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end when its paced window was closed"
wait "$egabrot_pid" || fail "the paced session ended badly: $(cat paced.err)"
egabrot_pid=
! grep -qiE 'f(5|6|10|11|12)' paced.txt || fail "a window key was recorded in the paced session"
# The machine chosen there is remembered (below); the sessions after this
# one draw at full speed.
grep -qx 'speed = 386-33' "$XDG_CONFIG_HOME/egabrot/egabrot.conf" || fail "the paced session's machine was not remembered"
rm "$XDG_CONFIG_HOME/egabrot/egabrot.conf"
"$egabrot" --headless --script paced.txt --screenshot paced-replay.png 2>replay.err ||
    fail "the paced session's record did not replay: $(cat replay.err)"
python3 "$here/png_indexes.py" "$(sed -n 1p paced.out)" paced-replay.png ||
    fail "the paced session's record, replayed unpaced, ends on another screen"

# A session whose last input is START, opened at the XT's pace (where the
# default view takes many minutes): caught up unpaced to the end of that
# drawing, on the screen its headless replay ends on.
printf '# egabrot session; replay: egabrot --headless --script FILE\nkey i\ntype 200\nkey enter\nkey s\n' >start.txt
"$egabrot" --headless --script start.txt --screenshot start.png 2>start.err || fail "start.txt did not replay: $(cat start.err)"
XDG_PICTURES_DIR="$work/start" "$egabrot" --speed xt start.txt >start.out 2>start.err &
egabrot_pid=$!
find_window "for the opened START"
wait_for 30 title_is "egabrot: view 1 of 1" || fail "the opened START was not caught up: the title says '$(title)'"
xdotool key ctrl+F5
start_shot() { [ "$(wc -l <start.out)" -ge 2 ]; }
wait_for 30 start_shot || fail "Ctrl+F5 wrote nothing after the opened START"
python3 "$here/png_indexes.py" start.png "$(sed -n 1p start.out)" ||
    fail "the opened START, caught up, is not on its replay's screen"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end after the opened START"
wait "$egabrot_pid" || fail "the opened START's session ended badly: $(cat start.err)"
egabrot_pid=

# A full disk (here a file-size limit of 1 kB) stops the record and the
# session file part way; once there is room again, the next drawing makes
# both whole.
(
    trap '' XFSZ
    ulimit -S -f 1
    exec "$egabrot" --record full.txt >full.out 2>full.err
) &
egabrot_pid=$!
find_window "for the full disk"
wait_idle 60
xdotool key i
xdotool type 90
xdotool key Return
for k in $(seq 60); do xdotool key x; xdotool type "$((100 + k))"; xdotool key Return; done
wait_idle 60
grep -q "it is written again, whole, after the next drawing" full.err || fail "the full disk was not told: $(cat full.err)"
prlimit --pid "$egabrot_pid" --fsize=unlimited: || fail "the file-size limit could not be lifted"
xdotool key s
wait_for 60 title_is "egabrot: view 1 of 1" || fail "the title says '$(title)' after the drawing on the freed disk"
wait_for 10 grep -q "'full.txt' is written again, whole" full.err || fail "the record was not written again: $(cat full.err)"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end after the full disk"
wait "$egabrot_pid" || fail "the full disk's session ended badly: $(cat full.err)"
egabrot_pid=
[ "$(grep -cE '(^| )key x$' full.txt)" -eq 60 ] && [ "$(tail -n1 full.txt)" = "key s" ] ||
    fail "the record after the full disk is not whole"
cmp -s full.txt "$(latest_session)" || fail "the session file after the full disk is not the record"

# The wheel in (about the pointer), the wheel out and Ctrl+- (about the
# centre): each the four window fields typed and START, recorded as such,
# so the record replays headless to the same screen. In full screen the
# window's messages (Ctrl+F5's, F1's keys) are drawn over the picture, and
# never into the screenshot.
XDG_PICTURES_DIR="$work/wheel" "$egabrot" --record wheel.txt >wheel.out 2>wheel.err &
egabrot_pid=$!
find_window "for the wheel"
wait_idle 60
xdotool key s
wait_for 60 title_is "egabrot: view 1 of 1" || fail "the title says '$(title)' before the wheel"
xdotool mousemove --window "$win" 150 150
sleep 0.3
xdotool click 4
wait_for 60 title_is "egabrot: view 2 of 2" || fail "the wheel in drew nothing: the title says '$(title)'"
xdotool click 5
wait_for 60 title_is "egabrot: view 3 of 3" || fail "the wheel out drew nothing: the title says '$(title)'"
xdotool key ctrl+minus
wait_for 60 title_is "egabrot: view 4 of 4" || fail "Ctrl+- drew nothing: the title says '$(title)'"
[ "$(grep -cE '(^| )click$' wheel.txt)" -eq 12 ] || fail "the zooms did not press the four fields each: $(cat wheel.txt)"
xdotool key alt+Return
wait_for 10 covers || fail "Alt+Enter did not cover the screen for the messages"
# The plain start's message about the kept sessions gone, with the title's.
no_message() { [ "$(title)" = "egabrot: view 4 of 4" ]; }
wait_for 10 no_message || fail "the title still says '$(title)'"
sleep 0.5
quiet=$(python3 "$here/x11_white.py" "$win" 80)
quiet_help=$(python3 "$here/x11_white.py" "$win" 200)
xdotool key ctrl+F5
wheel_shot() { [ "$(wc -l <wheel.out)" -ge 2 ]; }
wait_for 30 wheel_shot || fail "Ctrl+F5 wrote nothing in full screen"
sleep 0.5
told=$(python3 "$here/x11_white.py" "$win" 80)
[ "$told" -gt $((quiet + 200)) ] || fail "no message over the full screen ($quiet white pixels before Ctrl+F5, $told after)"
gone() { [ "$(python3 "$here/x11_white.py" "$win" 80)" -le $((quiet + 20)) ]; }
wait_for 10 gone || fail "the message over the full screen did not go"
xdotool key F1
sleep 0.5
[ "$(python3 "$here/x11_white.py" "$win" 200)" -gt $((quiet_help + 2000)) ] || fail "F1 drew no keys over the window"
xdotool key alt+Return
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end after the wheel"
wait "$egabrot_pid" || fail "the wheel's session ended badly: $(cat wheel.err)"
egabrot_pid=
"$egabrot" --headless --script wheel.txt --screenshot wheel-replay.png 2>replay.err ||
    fail "the wheel's record did not replay: $(cat replay.err)"
python3 "$here/png_indexes.py" "$(sed -n 1p wheel.out)" wheel-replay.png ||
    fail "the wheel's record, replayed headless, ends on another screen (or the message is in the screenshot)"

# A movie of a session opened from a file replays its record without writing
# the files the record's own state and screenshot lines name.
printf '# egabrot session; replay: egabrot --headless --script FILE\nkey g\nstate %s\n' \
    "$work/foreign.json" >foreign.txt
XDG_PICTURES_DIR="$work/foreign" "$egabrot" foreign.txt >foreign.out 2>foreign.err &
egabrot_pid=$!
find_window "for the file with a state line"
wait_idle 60
xdotool key ctrl+F6
foreign_movie() { [ -s "$(sed -n 1p foreign.out)" ]; }
wait_for 60 foreign_movie || fail "Ctrl+F6 printed no movie path: $(cat foreign.err)"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end after the movie of an opened file"
wait "$egabrot_pid" || fail "the opened file's session ended badly: $(cat foreign.err)"
egabrot_pid=
[ ! -e "$work/foreign.json" ] || fail "the movie's replay wrote a file the opened record names"

# The machine chosen in the window is remembered: the next start draws at
# it; a damaged settings file is told once and ignored, and left as it is.
"$egabrot" >settings.out 2>settings.err &
egabrot_pid=$!
find_window "for the settings"
xdotool key ctrl+F11
wait_for 10 machine_title "486DX2, 66 MHz" || fail "Ctrl+F11 from max gave the title '$(title)'"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end after choosing a machine"
wait "$egabrot_pid" || fail "the settings' session ended badly: $(cat settings.err)"
egabrot_pid=
grep -qx 'speed = 486dx2-66' "$XDG_CONFIG_HOME/egabrot/egabrot.conf" ||
    fail "the machine was not remembered: $(cat "$XDG_CONFIG_HOME/egabrot/egabrot.conf")"
"$egabrot" >settings.out 2>settings.err &
egabrot_pid=$!
find_window "for the remembered machine"
wait_for 10 machine_title "486DX2, 66 MHz" || fail "the remembered machine is not drawn at: the title says '$(title)'"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end at the remembered machine"
wait "$egabrot_pid" || fail "the remembered machine's session ended badly: $(cat settings.err)"
egabrot_pid=
printf 'speed = 8088\n' >"$XDG_CONFIG_HOME/egabrot/egabrot.conf"
"$egabrot" >settings.out 2>settings.err &
egabrot_pid=$!
find_window "with damaged settings"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot did not end with damaged settings"
wait "$egabrot_pid" || fail "damaged settings ended the window badly: $(cat settings.err)"
egabrot_pid=
[ "$(grep -c "egabrot: the settings '$XDG_CONFIG_HOME/egabrot/egabrot.conf' are ignored: line 1: speed is one of" settings.err)" -eq 1 ] ||
    fail "damaged settings were not told once: $(cat settings.err)"
[ "$(cat "$XDG_CONFIG_HOME/egabrot/egabrot.conf")" = "speed = 8088" ] || fail "damaged settings were written over"

# A record that cannot be written stops the program before any window opens.
status=0
timeout 20 "$egabrot" --no-messages --record no/such/folder/rec.txt 2>norecord.err || status=$?
[ "$status" -eq 1 ] || fail "an unwritable --record gave status $status, not 1"
grep -q "^egabrot: cannot write 'no/such/folder/rec.txt': there is no folder 'no/such/folder'$" norecord.err ||
    fail "an unwritable --record said: $(cat norecord.err)"

# Without a display the message names each driver tried and why it failed:
# a dead X server, and a driver the user chose with nothing for it.
nodisplay() {
    local expected=$1
    shift
    status=0
    timeout 20 env "$@" "$egabrot" 2>nodisplay.err || status=$?
    [ "$status" -eq 1 ] || fail "without a display ($*) the status is $status, not 1"
    grep -qF "egabrot: no display available (tried $expected" nodisplay.err ||
        fail "without a display ($*) egabrot said: $(cat nodisplay.err)"
}
nodisplay "x11: cannot connect to the X server at DISPLAY=':99'; kmsdrm: " -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:99
nodisplay "kmsdrm: " -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=kmsdrm
nodisplay "x11: DISPLAY is not set; kmsdrm: " -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
grep -qF "); without a window run: egabrot --headless" nodisplay.err ||
    fail "the no-display message does not say how to run without a window: $(cat nodisplay.err)"

if [ -n "${EGABROT_XVFB_KEEP:-}" ]; then
    mkdir -p "$EGABROT_XVFB_KEEP" && cp -r "$work"/. "$EGABROT_XVFB_KEEP"/
fi
echo "PASS: window session and its headless replay agree"
