# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the window tests share (xvfb_test.sh, record_xvfb_test.sh,
# wine_window_test.sh): a private X server started until it answers, the
# poll of a condition, the wait for a window and for the program's idle,
# and the cleanup of the server, the program and the test's folder.
# Sourced by each test, which sets before it calls any of these
#   work         its own folder (the server's display number and log go there)
#   egabrot_pid  the program under test while one runs, empty otherwise
#   program      the program's name in messages (egabrot unless set)
# and defines fail MESSAGE, which tells the failure and ends the test with 1.
# shellcheck disable=SC2154 # work is the sourcing test's

xvfb_pid=
egabrot_pid=

# Ends the test as skipped (77) unless every tool named is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
            exit 77
        fi
    done
}

# Polls a condition (a shell command) every 0.2 s for up to $1 seconds.
wait_for() {
    local tries=$(($1 * 5))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}

# Xvfb picks a free display number itself and writes it to fd 3. Under
# load one started at the same moment as another test's can lose the
# display it picked, or end, or not answer: a server is kept once a client
# gets an answer from it, and started again otherwise, up to three times.
# DISPLAY names it afterwards; its messages go to $work/xvfb.log.
x_started() { [ -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
x_answers() { kill -0 "$xvfb_pid" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1; }
x_server_start() {
    local attempt
    for attempt in 1 2 3; do
        rm -f "$work/display"
        echo "--- start $attempt" >>"$work/xvfb.log"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>>"$work/xvfb.log" &
        xvfb_pid=$!
        if wait_for 30 x_started && [ -s "$work/display" ]; then
            DISPLAY=":$(head -n1 "$work/display")"
            export DISPLAY
            wait_for 10 x_answers && return 0
        fi
        x_server_stop
    done
    fail "Xvfb did not answer in three starts: $(cat "$work/xvfb.log")"
}
x_server_stop() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

# The program, its X server and the test's folder, gone (the EXIT trap's).
x_cleanup() {
    if [ -n "$egabrot_pid" ]; then kill -KILL "$egabrot_pid" 2>/dev/null || true; fi
    x_server_stop
    rm -rf "$work"
}

# A window whatever its title says: waited for, its id in $win, focused
# unless asked not to ("no focus" before the words for the message).
any_window() { [ -n "$(xdotool search --name '^egabrot' 2>/dev/null | head -n1)" ]; }
find_window() {
    local focus=1
    [ "$1" = "no focus" ] && { focus=0; shift; }
    wait_for 60 any_window || fail "no egabrot window appeared $1"
    win=$(xdotool search --name '^egabrot' | head -n1)
    [ "$focus" = 0 ] || timeout 20 xdotool windowfocus --sync "$win" || fail "the window did not take the focus"
}

ended() { ! kill -0 "$egabrot_pid" 2>/dev/null; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$egabrot_pid/stat"; }

# The program has finished what it was doing once it stops using the CPU:
# two half-second spans in a row with at most one clock tick each, within
# $1 seconds. Its ending meanwhile fails the test, with what it said in
# err.txt (in the current folder) when it wrote there.
wait_idle() {
    local quiet=0 tries=$(($1 * 2)) before after
    while [ "$quiet" -lt 2 ]; do
        kill -0 "$egabrot_pid" 2>/dev/null || fail "${program:-egabrot} ended early: $(cat err.txt 2>/dev/null)"
        before=$(cpu_ticks)
        sleep 0.5
        after=$(cpu_ticks)
        if [ $((after - before)) -le 1 ]; then quiet=$((quiet + 1)); else quiet=0; fi
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "${program:-egabrot} did not become idle within $1 s"
    done
}
