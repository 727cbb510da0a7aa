#include "host/web/web_input.h"

#include <deque>
#include <vector>

#include "host/common/wait_settle.h"
#include "host/headless/script.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

namespace {

enum class ItemKind : uint8_t { Keys, Move, Press };

struct Item {
    ItemKind kind;
    std::vector<BiosKey> keys; // Keys: one from the page, all of a `type` at once
    bool moves = false;        // Press: move to (x, y) first
    int x = 0, y = 0;
    int button = 0;
    bool fromPage = false;   // may be handed over at a poll
    bool afterPolls = false; // handed over once `polls` polls went by
    uint64_t polls = 0;
    uint32_t count = 1; // a script's repeat
};

// Bounds the page's queue; a script's commands are bounded by its parser.
constexpr size_t PAGE_QUEUE_MAX = 4096;

struct Feeder {
    std::deque<Item> queue;
    std::deque<BiosKey> waitingKeys; // handed over, waiting for room in the console's queue
    uint64_t polls = 0, deliveries = 0, pollsSinceDelivery = 0;
    WaitSettle waits;
    std::string record;
};

Feeder feed;

} // namespace

void web_input_reset(bool mouse) {
    feed = Feeder{};
    feed.record = std::string("# egabrot session; replay: egabrot --headless") +
                  (mouse ? "" : " --no-mouse") + " --script FILE\n";
}

static bool push_page(Item item) {
    if (feed.queue.size() >= PAGE_QUEUE_MAX) return false;
    item.fromPage = true;
    feed.queue.push_back(std::move(item));
    return true;
}

bool web_input_push_key(BiosKey key) {
    return push_page(Item{.kind = ItemKind::Keys, .keys = {key}});
}

bool web_input_push_move(int x, int y) {
    // Moves coalesce while they wait: only the last position counts.
    if (!feed.queue.empty() && feed.queue.back().fromPage &&
        feed.queue.back().kind == ItemKind::Move) {
        feed.queue.back().x = x;
        feed.queue.back().y = y;
        return true;
    }
    Item item{.kind = ItemKind::Move};
    item.x = x;
    item.y = y;
    return push_page(item);
}

bool web_input_push_press(int button) {
    if (button < 0 || button >= MOUSE_BUTTONS) return false;
    Item item{.kind = ItemKind::Press};
    item.button = button;
    return push_page(item);
}

bool web_input_play(std::string_view script, std::string& error) {
    std::vector<ScriptCommand> commands;
    ScriptError parseError;
    if (!script_parse(script, commands, parseError)) {
        error = script_error_text(parseError);
        return false;
    }
    for (const ScriptCommand& cmd : commands) {
        Item item{.kind = ItemKind::Keys};
        switch (cmd.action) {
        case ScriptAction::Key:
        case ScriptAction::Type:
            item.keys = cmd.keys;
            break;
        case ScriptAction::Move:
            item.kind = ItemKind::Move;
            break;
        case ScriptAction::Click:
        case ScriptAction::RightClick:
            item.kind = ItemKind::Press;
            item.moves = cmd.moves;
            item.button = cmd.action == ScriptAction::Click ? 0 : 1;
            break;
        case ScriptAction::Screenshot:
        case ScriptAction::State:
            continue;
        }
        item.x = cmd.x;
        item.y = cmd.y;
        item.afterPolls = cmd.afterPolls;
        item.polls = cmd.polls;
        item.count = cmd.count;
        if (item.count > 0) feed.queue.push_back(std::move(item));
    }
    return true;
}

bool web_input_pending() {
    return !feed.queue.empty() || !feed.waitingKeys.empty();
}

// Whether the keys are what `type` writes: printable ASCII with its own key.
static bool typed_text(const std::vector<BiosKey>& keys, std::string& text) {
    for (const BiosKey& key : keys) {
        const auto plain = bios_char_key(key.ch);
        if (key.ch < 0x20 || key.ch >= 0x7F || !plain || plain->word() != key.word()) return false;
        text.push_back(static_cast<char>(key.ch));
    }
    return true;
}

static size_t flush_waiting_keys() {
    size_t moved = 0;
    while (!feed.waitingKeys.empty() &&
           con_push_key(feed.waitingKeys.front().scan, feed.waitingKeys.front().ch)) {
        feed.waitingKeys.pop_front();
        ++moved;
    }
    return moved;
}

// Hands the item to the machine and gives the script lines that reproduce
// it; false when the machine took nothing of it (a move to where the pointer
// already is, a press with no driver). Such a page item is left out of the
// record; a script's command counts as handed over all the same, as it does
// in a headless run.
static bool deliver(const Item& item, std::vector<std::string>& lines) {
    switch (item.kind) {
    case ItemKind::Keys: {
        for (const BiosKey& key : item.keys)
            feed.waitingKeys.push_back(key);
        flush_waiting_keys();
        std::string text;
        if (item.keys.size() > 1 && typed_text(item.keys, text)) {
            lines.push_back("type " + text);
        } else {
            for (const BiosKey& key : item.keys)
                lines.push_back("key " + bios_key_script_text(key));
        }
        return true;
    }
    case ItemKind::Move: {
        const int16_t oldX = mdrv.x, oldY = mdrv.y;
        mdrv_move(item.x, item.y);
        lines.push_back("move " + std::to_string(mdrv.x) + " " + std::to_string(mdrv.y));
        return mdrv.x != oldX || mdrv.y != oldY;
    }
    case ItemKind::Press: {
        if (item.moves) mdrv_move(item.x, item.y);
        std::string line = item.button == 0 ? "click" : "rclick";
        if (item.moves) line += " " + std::to_string(mdrv.x) + " " + std::to_string(mdrv.y);
        lines.push_back(line);
        if (!mdrv.installed) return false;
        mdrv_press(item.button);
        return true;
    }
    }
    return false;
}

static void deliver_head(bool atPoll) {
    Item& head = feed.queue.front();
    const bool fromPage = head.fromPage;
    std::vector<std::string> lines;
    const bool taken = deliver(head, lines);
    if (--head.count == 0) feed.queue.pop_front();
    if (!taken && fromPage) return;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (atPoll && i == 0)
            feed.record += "after " + std::to_string(feed.pollsSinceDelivery) + " polls ";
        feed.record += lines[i] + "\n";
    }
    ++feed.deliveries;
    feed.pollsSinceDelivery = 0;
}

void web_input_at_poll() {
    ++feed.polls;
    ++feed.pollsSinceDelivery;
    if (feed.queue.empty()) return;
    const Item& head = feed.queue.front();
    if (head.fromPage || (head.afterPolls && feed.pollsSinceDelivery >= head.polls))
        deliver_head(true);
}

WebWait web_input_at_wait(HostWait why) {
    const WaitView wait = wait_settle(feed.waits, why, feed.polls, feed.deliveries);
    if (!wait.settled) return WebWait::Busy;
    if (!feed.waitingKeys.empty()) {
        if (flush_waiting_keys() > 0) {
            ++feed.deliveries;
            return WebWait::Busy;
        }
        feed.waitingKeys.clear(); // the explorer reads no keys here
    }
    if (feed.queue.empty()) return WebWait::Quiet;
    const Item& head = feed.queue.front();
    // An `after` waits for its polls while the explorer goes on polling; at
    // a blocked read, or a wait that made no poll, none will come.
    if (head.afterPolls && why == HostWait::Idle && wait.span > 0) {
        // Passes of a steady idle loop are counted instead of run, one
        // short, so the command still lands on the poll it names.
        if (wait.steady && feed.pollsSinceDelivery + 1 < head.polls) {
            const uint64_t skipped =
                (head.polls - feed.pollsSinceDelivery - 1) / wait.span * wait.span;
            feed.polls += skipped;
            feed.pollsSinceDelivery += skipped;
            feed.waits.pollsAtLastWait += skipped;
        }
        return WebWait::Busy;
    }
    deliver_head(false);
    return WebWait::Busy;
}

const std::string& web_input_record() {
    return feed.record;
}
