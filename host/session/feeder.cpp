// SPDX-License-Identifier: MIT
#include "host/session/feeder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string_view>
#include <utility>

#include "host/session/feeder_record.h"
#include "host/session/wait_settle.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"
#include "platform/poll_credit.h"
#include "platform/system.h"

namespace {

struct Entry {
    // The flag goes into the command's padding: a script's commands wait
    // here, millions of them for a long one.
    [[no_unique_address]] ScriptCommand cmd;
    bool live;
};
static_assert(sizeof(Entry) == sizeof(ScriptCommand));

struct Feeder {
    std::deque<Entry> queue;
    size_t liveQueued = 0;
    uint32_t done = 0;  // repetitions of the front command already delivered
    uint64_t polls = 0; // feeder_poll calls since the reset
    // The poll count at which the front command is due; never reached when
    // it is due at a wait, so the poll path is one increment and one compare.
    uint64_t pollDue = std::numeric_limits<uint64_t>::max();
    uint64_t pollsAtLastDelivery = 0;
    // Commands delivered and keys moved into the console's queue.
    uint64_t deliveries = 0;
    // Keys, typed texts and presses delivered: input that asks the explorer
    // for something, which moves and outputs do not.
    uint64_t actions = 0;
    WaitSettle waits;
    // The settle state as it stood before the latest wait took note.
    WaitSettle waitsBefore;
    WaitView lastWait{};
    // Typed keys that did not fit the console's queue yet, with the line
    // they came from.
    std::deque<BiosKey> pendingKeys;
    int pendingLine = 0;
    bool pendingOverflowTold = false;
    // Keys dropped at waits that found the queue still full: the first
    // such wait is told, later ones counted (feeder_finish tells them).
    bool fullDropTold = false;
    uint64_t fullDropsLater = 0;   // waits that dropped keys after the first
    uint64_t fullDroppedLater = 0; // keys those dropped
    FeederOutput output = nullptr;
    FeederSettled settledHook = nullptr;
    uint32_t creditMost = POLL_CREDIT_DEFAULT_MOST;
    std::string scriptName = "script";
};

Feeder feed;

} // namespace

static constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();

// Sets when the front command is due. Whatever changes that voids a credit
// granted before: a command pushed between polls may be due sooner.
static void schedule() {
    poll_credit_revoke();
    if (feed.queue.empty()) {
        feed.pollDue = NEVER;
        return;
    }
    const Entry& front = feed.queue.front();
    if (front.live)
        feed.pollDue = 0; // the next poll
    else if (front.cmd.afterPolls)
        feed.pollDue = feed.pollsAtLastDelivery + front.cmd.polls;
    else
        feed.pollDue = NEVER;
}

// EGABROT_POLL_CREDIT when it is a plain decimal number that fits, else the
// default: a debugging knob, never an error.
static uint32_t credit_most_from_environment() {
    const char* text = std::getenv("EGABROT_POLL_CREDIT");
    if (text == nullptr) return POLL_CREDIT_DEFAULT_MOST;
    const std::string_view digits(text);
    uint32_t most = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), most);
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty())
        return POLL_CREDIT_DEFAULT_MOST;
    return most;
}

void feeder_reset() {
    feed = Feeder{};
    feeder_record_reset();
    poll_credit_revoke();
    feed.creditMost = credit_most_from_environment();
}

void feeder_credit_most(uint32_t most) {
    feed.creditMost = most;
}

void feeder_push(ScriptCommand cmd) {
    if (cmd.count == 0) return;
    feed.queue.push_back(Entry{std::move(cmd), false});
    schedule();
}

static bool live_move(const Entry& entry) {
    return entry.live && entry.cmd.action == ScriptAction::Move;
}

bool feeder_push_now(const ScriptCommand& cmd) {
    ScriptCommand input = cmd;
    input.count = 1;
    input.afterPolls = false;
    input.polls = 0;
    switch (cmd.action) {
    case ScriptAction::Key:
        break;
    case ScriptAction::Move:
        if (!feed.queue.empty() && live_move(feed.queue.back())) {
            feed.queue.back().cmd = input;
            return true;
        }
        break;
    case ScriptAction::Click:
    case ScriptAction::RightClick:
        break;
    default:
        return false;
    }
    if (feed.liveQueued >= FEEDER_LIVE_MAX) return false;
    feed.queue.push_back(Entry{input, true});
    ++feed.liveQueued;
    schedule();
    return true;
}

void feeder_drop_moves() {
    // Waiting commands are never reordered, so trailing moves are simply cut off.
    while (!feed.queue.empty() && live_move(feed.queue.back())) {
        feed.queue.pop_back();
        --feed.liveQueued;
    }
    schedule();
}

bool feeder_live_waiting() {
    return feed.liveQueued > 0;
}

uint64_t feeder_deliveries() {
    return feed.deliveries;
}

void feeder_set_output(FeederOutput output) {
    feed.output = output;
}

// Input asks the explorer for something; the rest only points or looks.
static bool is_action(ScriptAction action) {
    return action == ScriptAction::Key || action == ScriptAction::Type ||
           action == ScriptAction::Click || action == ScriptAction::RightClick;
}

// One key for the console's queue; what does not fit waits, up to
// FEEDER_PENDING_KEYS_MAX. False when it is dropped, told once a run.
static bool queue_key(BiosKey key, int line) {
    if (feed.pendingKeys.empty() && con_push_key(key.scan, key.ch)) return true;
    if (feed.pendingKeys.size() < FEEDER_PENDING_KEYS_MAX) {
        feed.pendingKeys.push_back(key);
        feed.pendingLine = line;
        return true;
    }
    if (!feed.pendingOverflowTold) {
        feed.pendingOverflowTold = true;
        // Appended, not "literal" + string: GCC 12 warns falsely (-Wrestrict)
        // about the insert that form makes, on i686 and s390x.
        std::string text = "more than ";
        text += std::to_string(FEEDER_PENDING_KEYS_MAX);
        text += " typed keys wait for the explorer; keys beyond them are dropped";
        const ScriptError error{line, text};
        std::fprintf(stderr, "egabrot: %s\n", script_error_text(error, feed.scriptName).c_str());
    }
    return false;
}

// A `type` text's bytes become keys only here, as they are handed over.
// Once one is dropped the rest would be too: they are not looked at.
static void queue_text(std::string_view text, int line) {
    for (char c : text) {
        // The parser admits no NUL, the one byte no key types.
        std::optional<BiosKey> key = bios_char_key(static_cast<uint8_t>(c));
        if (key && !queue_key(*key, line)) return;
    }
}

// Moves waiting keys into the console's queue; the number moved.
static size_t flush_pending_keys() {
    size_t moved = 0;
    while (!feed.pendingKeys.empty() &&
           con_push_key(feed.pendingKeys.front().scan, feed.pendingKeys.front().ch)) {
        feed.pendingKeys.pop_front();
        ++moved;
    }
    return moved;
}

static int button_of(ScriptAction action) {
    return action == ScriptAction::Click ? 0 : 1;
}

static void carry_out(const ScriptCommand& cmd) {
    switch (cmd.action) {
    case ScriptAction::Key:
        queue_key(cmd.key, cmd.line);
        break;
    case ScriptAction::Type:
        queue_text(cmd.text.view(), cmd.line);
        break;
    case ScriptAction::Move:
        mdrv_move(cmd.x, cmd.y);
        break;
    case ScriptAction::Click:
    case ScriptAction::RightClick:
        if (cmd.moves) mdrv_move(cmd.x, cmd.y);
        mdrv_press(button_of(cmd.action));
        break;
    case ScriptAction::Screenshot:
    case ScriptAction::State:
    case ScriptAction::Back:
    case ScriptAction::Forward:
        if (feed.output) feed.output(cmd);
        break;
    }
}

// Hands a live input to the machine; false when the machine did not take it.
// What it took goes to `taken`: a move as where the driver put the pointer.
static bool carry_out_live(const ScriptCommand& cmd, ScriptCommand& taken) {
    taken = cmd;
    switch (cmd.action) {
    case ScriptAction::Key:
        // Typed keys of a script still waiting are ahead of it.
        return feed.pendingKeys.empty() && con_push_key(cmd.key.scan, cmd.key.ch);
    case ScriptAction::Move: {
        const int16_t oldX = mdrv.x, oldY = mdrv.y;
        mdrv_move(cmd.x, cmd.y);
        taken.x = mdrv.x;
        taken.y = mdrv.y;
        return mdrv.x != oldX || mdrv.y != oldY;
    }
    case ScriptAction::Click:
    case ScriptAction::RightClick:
        // Without a driver nothing counts presses, and nothing is told.
        if (!mdrv.installed) return false;
        if (cmd.moves) {
            mdrv_move(cmd.x, cmd.y);
            taken.x = mdrv.x;
            taken.y = mdrv.y;
        }
        mdrv_press(button_of(cmd.action));
        return true;
    default:
        return false;
    }
}

static void deliver_front(bool atPoll) {
    Entry& front = feed.queue.front();
    const ScriptAction action = front.cmd.action;
    bool delivered = true;
    if (front.live) {
        ScriptCommand taken;
        delivered = carry_out_live(front.cmd, taken);
        if (delivered) feeder_record_delivery(taken, atPoll, feed.polls - feed.pollsAtLastDelivery);
        feed.queue.pop_front();
        --feed.liveQueued;
    } else {
        carry_out(front.cmd);
        feeder_record_delivery(front.cmd, atPoll, feed.polls - feed.pollsAtLastDelivery);
        if (++feed.done >= front.cmd.count) {
            feed.queue.pop_front();
            feed.done = 0;
        }
    }
    if (delivered) {
        feed.pollsAtLastDelivery = feed.polls;
        ++feed.deliveries;
        if (is_action(action)) ++feed.actions;
    }
    schedule();
}

// The explorer's idle loops (the command loop's wait, the rubber band's
// waits for a press) change nothing while no input comes: each pass asks for
// input the same number of times and leaves the screen as it found it. Once
// two passes in a row have made the same number of polls, the passes until
// an `after` falls due are counted instead of run, stopping one pass short,
// so the command still arrives at the very poll it names. Without this, a
// large `after` at such a wait would run for hours.
static void skip_quiet_passes(uint64_t span) {
    if (feed.pollDue <= feed.polls) return; // due at the next poll already
    const uint64_t skipped = (feed.pollDue - feed.polls - 1) / span * span;
    feed.polls += skipped;
    feed.waits.pollsAtLastWait += skipped;
}

bool feeder_replaying() {
    return !feed.queue.empty() && !feed.queue.front().live;
}

void feeder_poll() {
    if (++feed.polls >= feed.pollDue) deliver_front(true);
    // The polls before the one the next command is due at have nothing due.
    const uint64_t free = feed.pollDue > feed.polls ? feed.pollDue - feed.polls - 1 : 0;
    poll_credit_grant(static_cast<uint32_t>(std::min<uint64_t>(free, feed.creditMost)));
}

static FeederWait feed_settled_wait(HostWait why) {
    // Keys that did not fit go first, before any later command, and this
    // wait is theirs if any of them fit now. A wait with the queue still
    // full means the explorer is not reading keys here; holding them back
    // for ever would hang the run, so they are dropped, as a full keyboard
    // buffer drops keys.
    if (!feed.pendingKeys.empty()) {
        if (flush_pending_keys() > 0) {
            ++feed.deliveries;
            return FeederWait::Fed;
        }
        if (!feed.fullDropTold) {
            feed.fullDropTold = true;
            const ScriptError dropped{
                feed.pendingLine, "the key queue stayed full; " +
                                      std::to_string(feed.pendingKeys.size()) + " keys dropped"};
            std::fprintf(stderr, "egabrot: %s\n",
                         script_error_text(dropped, feed.scriptName).c_str());
        } else {
            ++feed.fullDropsLater;
            feed.fullDroppedLater += feed.pendingKeys.size();
        }
        feed.pendingKeys.clear();
    }

    if (feed.queue.empty()) return FeederWait::Empty;

    // An `after` waits for its polls while the explorer goes on polling.
    // At a blocked read no poll can come, and an idle wait with no poll
    // since the last one shows none is coming: it is delivered at once, so
    // no wait can loop for ever.
    const Entry& front = feed.queue.front();
    if (!front.live && front.cmd.afterPolls && why == HostWait::Idle && feed.lastWait.span > 0) {
        if (feed.lastWait.steady) skip_quiet_passes(feed.lastWait.span);
        return FeederWait::Holding;
    }
    deliver_front(false);
    return FeederWait::Fed;
}

FeederWait feeder_wait(HostWait why) {
    // Until the explorer has settled in its wait nothing is handed over: it
    // is still finishing what the last input began.
    feed.waitsBefore = feed.waits;
    feed.lastWait = wait_settle(feed.waits, why, feed.polls, feed.deliveries);
    if (!feed.lastWait.settled) return FeederWait::Unsettled;
    if (feed.settledHook && feed.pendingKeys.empty()) feed.settledHook(why, feed.lastWait);
    return feed_settled_wait(why);
}

void feeder_on_settled(FeederSettled hook) {
    feed.settledHook = hook;
}

uint64_t feeder_actions() {
    return feed.actions;
}

FeederMark feeder_mark() {
    return FeederMark{feed.waitsBefore.pollsAtLastWait, feed.pollsAtLastDelivery, feed.deliveries,
                      feed.actions, feed.waitsBefore};
}

void feeder_restore(const FeederMark& mark) {
    feed.polls = mark.polls;
    feed.pollsAtLastDelivery = mark.pollsAtLastDelivery;
    feed.deliveries = mark.deliveries;
    feed.actions = mark.actions;
    feed.waits = mark.waits;
    feed.waitsBefore = mark.waits;
    feed.lastWait = WaitView{};
    feed.pendingKeys.clear();
    schedule();
}

FeederWait feeder_wait_more(HostWait why) {
    if (!feed.lastWait.settled) return FeederWait::Unsettled;
    return feed_settled_wait(why);
}

void feeder_finish() {
    if (feed.fullDropsLater == 0) return;
    std::fprintf(stderr,
                 "egabrot: the key queue stayed full at %llu more waits; %llu more keys "
                 "dropped\n",
                 static_cast<unsigned long long>(feed.fullDropsLater),
                 static_cast<unsigned long long>(feed.fullDroppedLater));
    feed.fullDropsLater = 0;
    feed.fullDroppedLater = 0;
}

void feeder_count_polls(uint64_t n) {
    feed.polls += n;
}

void feeder_name_script(std::string name) {
    feed.scriptName = std::move(name);
}
