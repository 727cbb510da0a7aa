// SPDX-License-Identifier: MIT
#include "host/session/history.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/explorer.h"
#include "core/render.h"
#include "host/files/atomic_file.h"
#include "host/os/open_flags.h"
#include "host/session/feeder.h"
#include "host/text/quote.h"
#include "platform/host.h"
#include "state/machine_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Point {
    size_t recordLength; // of the timeline
    uint64_t actions;    // the feeder's count of actions at the point
    FeederMark mark;
    bool start;
    std::vector<unsigned char> snapshot; // machine_state_save's bytes, deflated
};

struct RecordFile {
    std::string path;
    int fd;       // -1 while a regular file waits (it is opened when it starts)
    int error;    // why writing failed, 0 while it has not
    bool waiting; // takes no line until history_files_start
    bool started; // has taken the record once
    bool behind;  // a write failed: the file is written whole again at a point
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
    std::vector<RecordFile> files;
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

// ---- The record and its files ----

static bool is_regular(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The session goes on: what the message says, whether the file has taken
// some of the record or none. A regular file that could not be written (a
// full disk, a quota) is tried again, whole, at the next point.
static void tell_file_error(RecordFile& file, int error, const char* what) {
    file.error = error;
    file.behind = file.fd >= 0 && is_regular(file.fd);
    std::fprintf(stderr, "egabrot: cannot %s %s: %s; %s\n", what, quote_path(file.path).c_str(),
                 std::strerror(error),
                 file.behind    ? "it is written again, whole, after the next drawing"
                 : file.started ? "the record there stops here, the session goes on"
                                : "the session goes on without that record");
}

static void tell_caught_up(RecordFile& file) {
    file.behind = false;
    file.error = 0;
    std::fprintf(stderr, "egabrot: %s is written again, whole\n", quote_path(file.path).c_str());
}

// One piece with one write(2), so a kill loses no line already handed over
// and cuts none in half (short of a full disk, when the loop writes the rest).
static void write_file(RecordFile& file, const std::string& text) {
    if (file.fd < 0 || file.error || file.waiting) return;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(file.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            tell_file_error(file, n < 0 ? errno : EIO, "write");
            return;
        }
        done += static_cast<size_t>(n);
    }
}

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
    for (RecordFile& file : h.files)
        write_file(file, line);
}

// The record replaces a regular file whole, in one rename, and the file is
// opened to be appended to. One that could not take it (a full disk) is
// tried again at the next point, told once.
static void replace_whole(RecordFile& file, const std::string& record) {
    // Closed before it is replaced: Windows refuses to replace a file that
    // is open.
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    std::string error;
    if (!atomic_file_write(file.path, record, error)) {
        if (!file.behind)
            std::fprintf(stderr,
                         "egabrot: %s; it is written again, whole, after the next drawing\n",
                         error.c_str());
        file.error = EIO;
        file.behind = true;
        return;
    }
    file.started = true;
    file.fd = open(file.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        file.behind = false;
        tell_file_error(file, errno, "open");
        return;
    }
    if (file.behind) tell_caught_up(file);
}

// The files left behind by a write error, tried again: one that can be
// written is whole again.
static void catch_up_files() {
    bool any = false;
    for (const RecordFile& file : h.files)
        any = any || (file.behind && !file.waiting);
    if (!any) return;
    const std::string record = history_record();
    for (RecordFile& file : h.files)
        if (file.behind && !file.waiting) replace_whole(file, record);
}

// Each record file replaced whole by the record, then appended to. A file
// that is not a regular one (a FIFO, a device) cannot be taken back: after a
// Back or Forward the record stops there, and says so.
static void rewrite_files() {
    const std::string record = history_record();
    for (RecordFile& file : h.files) {
        if (file.waiting) continue;
        if (file.behind) {
            replace_whole(file, record);
            continue;
        }
        if (file.fd < 0 || file.error) continue;
        if (!is_regular(file.fd)) {
            std::fprintf(stderr,
                         "egabrot: %s is not a regular file and cannot go back with the "
                         "session; the record there stops here, the session goes on\n",
                         quote_path(file.path).c_str());
            file.error = EINVAL;
            continue;
        }
        replace_whole(file, record);
    }
}

void history_files_hold() {
    for (RecordFile& file : h.files)
        file.waiting = true;
}

void history_files_start() {
    const std::string record = history_record();
    for (RecordFile& file : h.files) {
        if (!file.waiting || (file.error && !file.behind)) continue;
        file.waiting = false;
        if (file.fd >= 0 && !is_regular(file.fd)) {
            write_file(file, record);
            file.started = true;
        } else {
            replace_whole(file, record);
        }
    }
}

// Whether `path` can take a record, touching nothing: a regular file (or a
// new name) must be writable and replaceable; a FIFO, a device or a
// terminal is opened now, without waiting for a reader, and kept open (a
// FIFO whose writer closes tells its reader the end). -1 with the reason
// for a regular file or a new name, else the open descriptor.
static int check_record_path(const std::string& path, std::string& error, bool& ok) {
    ok = false;
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            error = "cannot write " + quote_path(path) +
                    ": nothing reads from this FIFO (start its reader first)";
            return -1;
        }
        if (err != ENOENT) {
            error = "cannot write " + quote_path(path) + ": " + std::strerror(err);
            return -1;
        }
    } else if (!is_regular(fd)) {
        // Written as the lines come, each in one write that may wait.
        if (!open_flags_block(fd)) {
            error = "cannot write " + quote_path(path) + ": " + std::strerror(errno);
            close(fd);
            return -1;
        }
        ok = true;
        return fd;
    } else {
        close(fd);
    }
    ok = atomic_file_can_replace(path, error);
    return -1;
}

bool history_record_file_later(const std::string& path, std::string& error) {
    bool ok = false;
    const int fd = check_record_path(path, error, ok);
    if (!ok) return false;
    h.files.push_back(RecordFile{path, fd, 0, true, false, false});
    return true;
}

bool history_record_file(const std::string& path, std::string& error, bool whole) {
    const std::string record = history_record();
    if (whole && !atomic_file_write(path, record, error)) return false;
    const int flags =
        whole ? O_WRONLY | O_APPEND | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = "cannot write " + quote_path(path) + ": " + std::strerror(errno);
        return false;
    }
    h.files.push_back(RecordFile{path, fd, 0, false, true, false});
    if (whole) return true;
    write_file(h.files.back(), record);
    if (h.files.back().error) {
        error = "cannot write " + quote_path(path);
        return false;
    }
    return true;
}

void history_record_file_close(const std::string& path) {
    for (size_t i = 0; i < h.files.size(); ++i) {
        if (h.files[i].path != path) continue;
        if (h.files[i].fd >= 0) close(h.files[i].fd);
        h.files.erase(h.files.begin() + static_cast<ptrdiff_t>(i));
        return;
    }
}

bool history_close_files() {
    catch_up_files();
    bool whole = true;
    for (RecordFile& file : h.files) {
        if (file.fd >= 0 && close(file.fd) != 0 && !file.error)
            tell_file_error(file, errno, "write");
        whole = whole && !file.error;
    }
    h.files.clear();
    return whole;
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
    std::vector<RecordFile> files = std::move(h.files);
    h = History{};
    h.files = std::move(files);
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
    rewrite_files();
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
