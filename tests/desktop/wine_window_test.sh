#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows window end to end, under wine in a real X server (Xvfb) driven
# by xdotool: a session drawn and zoomed, a Ctrl+F5 screenshot, Back, the
# program killed; the session file in %LOCALAPPDATA%\egabrot must then
# replay headless to the view Back showed, and `--resume` must open the
# window on it (a second screenshot, the same screen); Ctrl+F6 makes its
# movie; closing the window ends the program with status 0; a screenshot
# opened from the command line opens on its screen, Alt+Enter goes full
# screen and back, and a screenshot dropped on the window takes its place.
#
#   wine_window_test.sh path/to/egabrot.exe path/to/egabrotc.exe
#
# WINEPREFIX must be set (scripts/windows.sh sets it). Exit 0 passed, 1
# failed, 77 skipped (no Xvfb or xdotool on this machine).
set -euo pipefail

egabrot=$(realpath "${1:?usage: wine_window_test.sh egabrot.exe egabrotc.exe}")
egabrotc=$(realpath "${2:?usage: wine_window_test.sh egabrot.exe egabrotc.exe}")
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONDONTWRITEBYTECODE=1
: "${WINEPREFIX:?set WINEPREFIX to the wine prefix of the build}"
# shellcheck source=tests/desktop/xvfb_common.sh
. "$here/xvfb_common.sh"
program=egabrot.exe
need_tools Xvfb xdotool python3 wine winepath

work=$(mktemp -d "${TMPDIR:-/tmp}/egabrot-wine.XXXXXX")
session=
sessions=
cleanup() {
    x_cleanup
    if [ -n "$sessions" ]; then rm -rf "$sessions"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/*.txt "$session"; do
        [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
    done
    exit 1
}

x_server_start

mkdir -p "$work/pictures"
cd "$work"
# The screenshots in the test's own folder; the session files where the
# prefix keeps %LOCALAPPDATA% (wine sets that variable itself), made afresh.
pictures=$(winepath -w "$work/pictures")
local_app_data=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
sessions=$local_app_data/egabrot
rm -rf "$sessions"

title() { xdotool getwindowname "$win"; }
screenshot_lines() { [ "$(wc -l <out.txt)" -ge "$1" ]; }

wine "$egabrot" --threads 1 --screenshot-dir "$pictures" >out.txt 2>err.txt &
egabrot_pid=$!
find_window "for a new session"
wait_idle 60
xdotool key s
sleep 0.5
wait_idle 120
# A zoom: ZOOM, two corners clicked, CLR and START.
xdotool key z
sleep 1
xdotool mousemove --window "$win" 100 120
sleep 0.3
xdotool click 1
sleep 0.3
xdotool mousemove --window "$win" 260 260
sleep 0.3
xdotool click 1
sleep 0.3
xdotool key c
xdotool key s
sleep 0.5
wait_idle 120
xdotool key ctrl+F5
wait_for 30 screenshot_lines 2 || fail "Ctrl+F5 printed no screenshot paths: $(cat err.txt)"
shot=$(sed -n 1p out.txt | tr -d '\r')
[ "$shot" = "$pictures\\egabrot-0001.png" ] || fail "unexpected screenshot path '$shot'"
[ -s "$work/pictures/egabrot-0001.png" ] || fail "no screenshot in $work/pictures"
# The paths are printed before the title is set, and wine hands the title to
# X on its own time: the title is waited for (the message stays 4 s).
shot_title() { [ "$(title)" = "egabrot: view 2 of 2 - Saved egabrot-0001.png in $pictures" ]; }
wait_for 3 shot_title || fail "the title says '$(title)' after Ctrl+F5"
# Back to the first view; the session file goes back with it.
xdotool key alt+Left
back_title() { case "$(title)" in "egabrot: view 1 of 2"*) ;; *) false ;; esac; }
wait_for 20 back_title || fail "the title says '$(title)' after Back"
wait_idle 60
kill -KILL "$egabrot_pid"
wait "$egabrot_pid" 2>/dev/null || true
egabrot_pid=
session=$(ls -t "$sessions"/session-*.txt 2>/dev/null | head -n1)
[ -s "$session" ] || fail "no session file in %LOCALAPPDATA%\\egabrot"
grep -q 'Permission denied' err.txt && fail "the session file stopped: $(cat err.txt)"
wine "$egabrotc" --headless --script "$(winepath -w "$session")" --screenshot back.png 2>replay.err ||
    fail "the killed session did not replay: $(cat replay.err)"

# --resume: the window opens on the view the session ended on.
wine "$egabrot" --resume --threads 1 --screenshot-dir "$pictures" >out.txt 2>err.txt &
egabrot_pid=$!
find_window "for --resume"
wait_idle 120
xdotool key ctrl+F5
wait_for 30 screenshot_lines 2 || fail "Ctrl+F5 after --resume printed nothing: $(cat err.txt)"
python3 "$here/png_indexes.py" back.png "$work/pictures/egabrot-0002.png" ||
    fail "the resumed window shows another screen than the killed session's replay"
# Ctrl+F6: the session replayed into a movie by egabrot.exe started anew
# (CreateProcessW), beside the screenshots.
xdotool key ctrl+F6
movie_saved() { case "$(title)" in *"Saved egabrot-movie-0001.png in $pictures") ;; *) false ;; esac; }
wait_for 120 movie_saved || fail "the title says '$(title)' after Ctrl+F6: $(cat err.txt)"
head -c 8 "$work/pictures/egabrot-movie-0001.png" | od -An -tx1 | grep -q '89 50 4e 47' ||
    fail "Ctrl+F6 wrote no PNG"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot.exe did not end when its window was closed"
status=0
wait "$egabrot_pid" || status=$?
egabrot_pid=
[ "$status" -eq 0 ] || fail "egabrot.exe ended with status $status: $(cat err.txt)"
# A file opened from the command line (the first screenshot, which holds
# the session up to the zoom) takes the window's place.
wine "$egabrot" --threads 1 --screenshot-dir "$pictures" "$(winepath -w "$work/pictures/egabrot-0001.png")" \
    >out.txt 2>err.txt &
egabrot_pid=$!
find_window "for an opened screenshot"
wait_idle 120
xdotool key ctrl+F5
wait_for 30 screenshot_lines 2 || fail "Ctrl+F5 after opening a file printed nothing: $(cat err.txt)"
opened=$(sed -n 1p out.txt | tr -d '\r')
python3 "$here/png_indexes.py" "$work/pictures/egabrot-0001.png" "$(winepath -u "$opened")" ||
    fail "the screenshot opened in the window shows another screen"
# Alt+Enter: full screen (wine's own, with no window manager) and back.
window_size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'; }
windowed=$(window_size)
xdotool key alt+Return
covers() { [ "$(window_size)" = 1024x768 ]; }
wait_for 10 covers || fail "Alt+Enter left the window at $(window_size), not the screen's 1024x768"
xdotool key alt+Return
windowed_again() { [ "$(window_size)" = "$windowed" ]; }
wait_for 10 windowed_again || fail "the second Alt+Enter left the window at $(window_size)"
# A screenshot dropped on the window (the resumed one) takes its place.
python3 "$here/xdnd_drop.py" "$win" file "$work/pictures/egabrot-0002.png" ||
    fail "the drop of a screenshot failed"
sleep 1
wait_idle 120
xdotool key ctrl+F5
wait_for 30 screenshot_lines 4 || fail "Ctrl+F5 after a drop printed nothing: $(cat err.txt)"
dropped=$(sed -n 3p out.txt | tr -d '\r')
python3 "$here/png_indexes.py" back.png "$(winepath -u "$dropped")" ||
    fail "the screenshot dropped on the window shows another screen"
python3 "$here/x11_close.py" "$win" || fail "could not ask the window to close"
wait_for 30 ended || fail "egabrot.exe did not end when its window was closed"
wait "$egabrot_pid" || fail "egabrot.exe ended badly after opening a file: $(cat err.txt)"
egabrot_pid=
echo "windows: the window draws, zooms, shoots, goes back, resumes, films, goes full screen, opens and takes a drop under wine"
