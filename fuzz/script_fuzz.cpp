// SPDX-License-Identifier: MIT
// Fuzz target: the script parser on arbitrary bytes. A script is accepted
// or refused with a line number and a one-line reason; nothing else may
// happen, and what is accepted stays within the format's limits. The same
// bytes as a session file (a screenshot, a link, a script) are decoded or
// refused with one line, and never yield more than the cap.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/session/script.h"
#include "host/session/session_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SessionFile file = session_file_decode(text);
    if (file.ok == !file.error.empty() || file.error.find('\n') != std::string::npos ||
        file.record.size() > SESSION_FILE_MAX_BYTES)
        std::abort();
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!script_parse(text, commands, error)) {
        const std::string message = script_error_text(error);
        if (error.line < 1 || message.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    for (const ScriptCommand& cmd : commands) {
        if (cmd.count > SCRIPT_MAX_REPEAT || cmd.polls > SCRIPT_MAX_POLLS) std::abort();
        if ((cmd.action == ScriptAction::Screenshot || cmd.action == ScriptAction::State) &&
            cmd.text.empty())
            std::abort();
    }
    return 0;
}
