// SPDX-License-Identifier: MIT
#include "host/session/feeder_record.h"

#include <algorithm>
#include <optional>

namespace {

struct FeederRecord {
    bool recording = false;
    std::string lines;
    FeederRecordSink sink = nullptr;
};

FeederRecord rec;

} // namespace

void feeder_record_reset() {
    rec = FeederRecord{};
}

void feeder_record(bool on) {
    rec.recording = on;
}

void feeder_record_to(FeederRecordSink sink) {
    rec.sink = sink;
}

std::string feeder_take_record() {
    std::string lines;
    lines.swap(rec.lines);
    return lines;
}

void feeder_record_delivery(const ScriptCommand& delivered, bool atPoll, uint64_t pollsSince) {
    if (!rec.recording) return;
    // Going back or forward is no input: the record holds what leads to the
    // screen, not the way there.
    if (delivered.action == ScriptAction::Back || delivered.action == ScriptAction::Forward) return;
    ScriptCommand cmd = delivered;
    cmd.count = 1;
    cmd.afterPolls = atPoll;
    // A count past the script's range stays past it (no line holds it)
    // rather than wrapping to a wrong one.
    const uint64_t polls = atPoll ? pollsSince : 0;
    cmd.polls = static_cast<uint32_t>(std::min<uint64_t>(polls, SCRIPT_MAX_POLLS + 1));
    std::optional<std::string> line = script_print(cmd);
    if (!line) return;
    *line += '\n';
    if (rec.sink)
        rec.sink(*line);
    else
        rec.lines += *line;
}
