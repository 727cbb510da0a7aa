/*
 * Keeps keys, pointer moves and presses in one fixed ring, in order of arrival, until the explorer
 * can take them. The push functions add at the tail; input_at_poll and input_at_wait take from the
 * head through deliver_next, which counts and records an input only if deliver gives back a
 * command for it. They all share `queue`, which has no lock. input_reset also lets go of the
 * record, so input_set_record has to come after it.
 */
#include "host/desktop/input.h"

#include <cinttypes>

#include "platform/console.h"
#include "platform/mouse_driver.h"

namespace {

enum class InputKind : uint8_t { Key, Move, Press };

struct Input {
    InputKind kind;
    BiosKey key;
    int16_t x, y; // a move's position; a press's button in x
};

struct InputQueue {
    Input items[INPUT_QUEUE];
    int head, count;
    uint64_t pollsSinceDelivery;
    uint64_t polls, deliveries;
    std::FILE* record;
};

InputQueue queue;

} // namespace

void input_reset() {
    queue.head = 0;
    queue.count = 0;
    queue.pollsSinceDelivery = 0;
    queue.polls = 0;
    queue.deliveries = 0;
    queue.record = nullptr;
}

void input_set_record(std::FILE* record) {
    queue.record = record;
}

// Counts from the oldest item and wraps: with head 1022, slot(3) is items[1025 % 1024], or
// items[1]. slot(count) is the next free place.
static Input& slot(int i) {
    return queue.items[(queue.head + i) % INPUT_QUEUE];
}

static bool push(const Input& input) {
    if (queue.count == INPUT_QUEUE) return false;
    slot(queue.count) = input;
    ++queue.count;
    return true;
}

bool input_push_key(BiosKey key) {
    return push(Input{InputKind::Key, key, 0, 0});
}

// A plain cast would wrap 40000 to -25536; this gives 32767.
static int16_t clamp16(int v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

bool input_push_move(int x, int y) {
    // Only the newest item is overwritten, so move, press, move, move leaves three items and the
    // press keeps its own position. This also works when the queue is full.
    if (queue.count > 0 && slot(queue.count - 1).kind == InputKind::Move) {
        slot(queue.count - 1).x = clamp16(x);
        slot(queue.count - 1).y = clamp16(y);
        return true;
    }
    return push(Input{InputKind::Move, {}, clamp16(x), clamp16(y)});
}

bool input_push_press(int button) {
    if (button < 0 || button >= MOUSE_BUTTONS) return false;
    return push(Input{InputKind::Press, {}, static_cast<int16_t>(button), 0});
}

void input_drop_moves() {
    // Queued items are never reordered, so trailing moves are simply cut off.
    while (queue.count > 0 && slot(queue.count - 1).kind == InputKind::Move)
        --queue.count;
}

bool input_pending() {
    return queue.count > 0;
}

// Hands the input to the machine; the script command that reproduces it, or
// an empty string when the machine did not take it.
static std::string deliver(const Input& input) {
    switch (input.kind) {
    case InputKind::Key:
        if (!con_push_key(input.key.scan, input.key.ch)) return {};
        return "key " + bios_key_script_text(input.key);
    case InputKind::Move: {
        // The driver's position after the call is what gets compared and recorded, not the one
        // asked for.
        const int16_t oldX = mdrv.x, oldY = mdrv.y;
        mdrv_move(input.x, input.y);
        if (mdrv.x == oldX && mdrv.y == oldY) return {};
        return "move " + std::to_string(mdrv.x) + " " + std::to_string(mdrv.y);
    }
    case InputKind::Press:
        // Without a driver nothing counts presses, and nothing is told.
        if (!mdrv.installed) return {};
        mdrv_press(input.x);
        return input.x == 0 ? "click" : "rclick";
    }
    return {};
}

static void deliver_next(bool atPoll) {
    const Input input = slot(0);
    queue.head = (queue.head + 1) % INPUT_QUEUE;
    --queue.count;
    const std::string command = deliver(input);
    // An input that had no effect is gone from the queue but leaves the poll count running. If a
    // key is refused at poll 3 and the next is taken at poll 5, the record says "after 5 polls".
    if (command.empty()) return;
    ++queue.deliveries;
    if (queue.record) {
        if (atPoll)
            std::fprintf(queue.record, "after %" PRIu64 " polls %s\n", queue.pollsSinceDelivery,
                         command.c_str());
        else
            std::fprintf(queue.record, "%s\n", command.c_str());
    }
    queue.pollsSinceDelivery = 0;
}

void input_at_poll() {
    ++queue.pollsSinceDelivery;
    ++queue.polls;
    if (queue.count > 0) deliver_next(true);
}

bool input_at_wait() {
    if (queue.count == 0) return false;
    deliver_next(false);
    return true;
}

uint64_t input_polls() {
    return queue.polls;
}

uint64_t input_deliveries() {
    return queue.deliveries;
}
