// SPDX-License-Identifier: MIT
#include "host/session/history.h"

#include <zlib.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/explorer.h"
#include "core/render.h"
#include "host/session/feeder.h"
#include "host/session/record_files.h"
#include "platform/host.h"
#include "state/machine_state.h"

namespace {

struct Point {
    size_t recordLength; // of the timeline
    uint64_t actions;    // the feeder's count of actions at the point
    FeederMark mark;
    bool start;
    std::vector<unsigned char> snapshot; // machine_state_save's bytes, deflated
};

// Thrown by history_jump, caught by history_explorer_loop.
struct HistoryJump {};

constexpr size_t NONE = std::numeric_limits<size_t>::max();

struct History {
    std::vector<Point> points;
    size_t current = NONE; // the point reached last
    size_t pending = NONE; // the point a Back or Forward asked for
    // The record up to the last point, and past it what came since while no
    // point is ahead of the current one.
    std::string timeline;
    // While points are ahead: what came since the current point.
    std::string tail;
    uint64_t drawingsSeen = 0;
    uint64_t pointsTaken = 0;
    bool settledOnce = false;
    size_t bytes = 0;
};

History h;
// The machine's saved bytes, for capturing and putting back.
std::vector<uint8_t> scratch;

} // namespace

bool historyJumpPending = false;

// Level 1: a screen deflates to a tenth or less in about a millisecond,
// higher levels gain little for several times the time.
static constexpr int SNAPSHOT_LEVEL = 1;

static bool capture(std::vector<unsigned char>& out) {
    machine_state_save(scratch);
    uLongf size = compressBound(scratch.size());
    out.resize(size);
    if (compress2(out.data(), &size, scratch.data(), scratch.size(), SNAPSHOT_LEVEL) != Z_OK)
        return false;
    out.resize(size);
    out.shrink_to_fit();
    return true;
}

static bool put_back(const std::vector<unsigned char>& snapshot) {
    scratch.resize(machine_state_bytes());
    uLongf size = scratch.size();
    return uncompress(scratch.data(), &size, snapshot.data(), snapshot.size()) == Z_OK &&
           size == scratch.size() && machine_state_load(scratch.data(), scratch.size());
}

// ---- The record ----

static bool ahead() {
    return h.current != NONE && h.current + 1 < h.points.size();
}

std::string history_record() {
    if (!ahead()) return h.timeline;
    return h.timeline.substr(0, h.points[h.current].recordLength) + h.tail;
}

static void take_line(const std::string& line) {
    if (ahead())
        h.tail += line;
    else
        h.timeline += line;
    record_files_write(line);
}

bool history_record_file(const std::string& path, std::string& error, bool whole) {
    return record_files_open(path, history_record(), error, whole);
}

bool history_record_file_later(const std::string& path, std::string& error) {
    return record_files_open_later(path, error);
}

void history_files_hold() {
    record_files_hold();
}

void history_files_start() {
    record_files_start(history_record());
}

// The files left behind by a write error, tried again: one that can be
// written is whole again.
static void catch_up_files() {
    if (record_files_behind()) record_files_catch_up(history_record());
}

void history_record_file_close(const std::string& path) {
    record_files_close_one(path);
}

bool history_close_files() {
    catch_up_files();
    return record_files_close();
}

// ---- Points ----

// Input since the current point drops the points ahead of it.
static void drop_ahead() {
    h.timeline.resize(h.points[h.current].recordLength);
    h.timeline += h.tail;
    h.tail.clear();
    for (size_t i = h.current + 1; i < h.points.size(); ++i)
        h.bytes -= h.points[i].snapshot.size();
    h.points.resize(h.current + 1);
}

static bool input_since_point() {
    return h.current != NONE && feeder_actions() > h.points[h.current].actions;
}

static void settle_ahead() {
    if (ahead() && input_since_point()) drop_ahead();
}

// The oldest points go while the snapshots take more than their share; the
// current one always stays.
static void trim() {
    size_t drop = 0;
    size_t bytes = h.bytes;
    while (bytes > HISTORY_MAX_BYTES && drop < h.current) {
        bytes -= h.points[drop].snapshot.size();
        ++drop;
    }
    if (drop == 0) return;
    h.points.erase(h.points.begin(), h.points.begin() + static_cast<ptrdiff_t>(drop));
    h.current -= drop;
    h.bytes = bytes;
}

static void add_point(bool start) {
    settle_ahead();
    if (ahead()) drop_ahead();
    Point point{h.timeline.size(), feeder_actions(), feeder_mark(), start, {}};
    if (!capture(point.snapshot)) return;
    h.bytes += point.snapshot.size();
    h.points.push_back(std::move(point));
    h.current = h.points.size() - 1;
    ++h.pointsTaken;
    if (!historyJumpPending) trim();
    catch_up_files();
}

uint64_t history_points_taken() {
    return h.pointsTaken;
}

bool history_at_point() {
    return h.current != NONE && !historyJumpPending && !input_since_point();
}

static void on_settled(HostWait, const WaitView& wait) {
    const uint64_t drawings = render_drawings_ended();
    const bool drew = drawings != h.drawingsSeen;
    h.drawingsSeen = drawings;
    const bool first = !h.settledOnce;
    h.settledOnce = true;
    // A point is the command loop's own wait, as the explorer marks it, once
    // steady: its feeder mark then brings the loop, entered afresh, back to
    // the very same wait one pass later.
    if (!wait.steady || !explorer_awaiting_command()) return;
    if (drew)
        add_point(false);
    else if (first && feeder_actions() == 0)
        add_point(true);
}

void history_start(bool record, std::string header) {
    h = History{};
    h.timeline = std::move(header);
    h.drawingsSeen = render_drawings_ended();
    historyJumpPending = false;
    feeder_record(record);
    feeder_record_to(take_line);
    feeder_on_settled(on_settled);
}

// ---- Back and forward ----

bool history_back() {
    settle_ahead();
    size_t target = NONE;
    if (historyJumpPending) {
        if (h.pending > 0) target = h.pending - 1;
    } else if (h.current != NONE) {
        if (input_since_point())
            target = h.current;
        else if (h.current > 0)
            target = h.current - 1;
    }
    if (target == NONE) return false;
    h.pending = target;
    historyJumpPending = true;
    return true;
}

bool history_forward() {
    settle_ahead();
    const size_t base = historyJumpPending ? h.pending : h.current;
    if (base == NONE || base + 1 >= h.points.size()) return false;
    if (!historyJumpPending && input_since_point()) return false;
    h.pending = base + 1;
    historyJumpPending = true;
    return true;
}

bool history_go(size_t point) {
    settle_ahead();
    if (point >= h.points.size()) return false;
    h.pending = point;
    historyJumpPending = true;
    return true;
}

void history_jump() {
    throw HistoryJump{};
}

bool history_restore(size_t point) {
    if (point >= h.points.size()) return false;
    const Point& p = h.points[point];
    if (!put_back(p.snapshot)) return false;
    feeder_restore(p.mark);
    // What came after the last point leads to no point.
    h.timeline.resize(h.points.back().recordLength);
    h.tail.clear();
    h.current = point;
    h.drawingsSeen = render_drawings_ended();
    record_files_replace(history_record());
    return true;
}

void history_explorer_loop(bool (*exitGoesBack)()) {
    bool again = false;
    for (;;) {
        size_t target = NONE;
        try {
            if (again)
                explorer_command_loop();
            else
                explorer_main();
            if (!exitGoesBack || !exitGoesBack() || h.current == NONE) return;
            target = h.current;
        } catch (const HistoryJump&) {
            target = h.pending;
        }
        h.pending = NONE;
        historyJumpPending = false;
        if (!history_restore(target)) {
            std::fprintf(stderr, "egabrot: a history point could not be put back\n");
            throw HostStop{1};
        }
        again = true;
    }
}

// ---- Where the session is ----

HistoryPlace history_place() {
    if (h.current == NONE) return HistoryPlace{0, 0, false};
    return HistoryPlace{h.current, h.points.size(), h.points.front().start};
}

std::string history_place_text() {
    const HistoryPlace place = history_place();
    const size_t views = place.points - (place.start ? 1 : 0);
    if (views == 0) return {};
    const size_t view = place.point + (place.start ? 0 : 1);
    if (view == 0) return "start of " + std::to_string(views) + (views == 1 ? " view" : " views");
    return "view " + std::to_string(view) + " of " + std::to_string(views);
}

std::string history_point_record(size_t point) {
    if (point >= h.points.size()) return {};
    return h.timeline.substr(0, h.points[point].recordLength);
}

size_t history_bytes() {
    return h.bytes;
}
