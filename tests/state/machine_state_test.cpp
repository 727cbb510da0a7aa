// SPDX-License-Identifier: MIT
// The machine's state: a save put back after another session gives every
// part's bytes and the screen of the moment it was taken, and the session
// goes on from there as a fresh run goes on; a reset is the same whatever
// came before; a load refuses bytes that are not a save; and every object
// of the explorer's and the model's libraries is saved or told why not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/explorer.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "state/machine_state.h"
#include "tests/support/screen_diff.h"
#include "tests/support/test_host.h"

namespace {

// One input handed over at a wait: typed keys, or a left click at (x, y).
struct Input {
    const char* keys;
    int x = 0, y = 0;
};
using Session = std::vector<Input>;

// Where ZOOM's button is, and two corners of a selection.
const Input ZOOM = {nullptr, 544, 301};

// Each session ends in the command loop's wait, its last command done.
const Session FIRST = {{"x120\r"},          {"y90\r"}, {"s"}, ZOOM,      {nullptr, 100, 90},
                       {nullptr, 260, 210}, {"c"},     {"g"}, {"i40\r"}, {"s"}};
const Session OTHER = {{"x64\r"}, {"i25\r"}, {"s"}, {"g"}, {"y70\r"}, {"r"}, {"s"}, {"g"}};
const Session AFTER = {ZOOM, {nullptr, 150, 120}, {nullptr, 300, 260}, {"c"}, {"s"}, {"g"}};

// The inputs at the coming waits, one a wait; then a wait ends the run. With
// `unread`, keys that nobody reads are left in the console at the end.
void queue(const Session& session, const char* unread = nullptr) {
    std::vector<std::function<void()>> steps;
    for (const Input& input : session)
        steps.push_back([input] {
            if (input.keys) {
                test_type(input.keys);
                return;
            }
            mdrv_move(input.x, input.y);
            mdrv_press(0);
        });
    if (unread)
        steps.push_back([unread] {
            test_type(unread);
            mdrv_move(10, 300);
            throw HostStop{TEST_HOST_STARVED};
        });
    test_at_waits(std::move(steps));
}

void run(void (*entry)()) {
    try {
        entry();
        ADD_FAILURE() << "the explorer ended";
    } catch (const HostStop& stop) {
        ASSERT_EQ(stop.status, TEST_HOST_STARVED);
    }
}

// Every part's bytes and the screen. The change counts a load moves on
// (the screen's, the pointer's, the program-set positions) are left out.
struct Whole {
    std::vector<std::vector<uint8_t>> parts;
    std::vector<uint8_t> screen;
};

Whole whole() {
    const uint32_t screen = ega.generation, pointer = mdrv.generation, set = mdrv.setPosCount;
    ega.generation = mdrv.generation = mdrv.setPosCount = 0;
    Whole w;
    for (const MachinePart& part : machine_state_parts()) {
        const auto* bytes = static_cast<const uint8_t*>(part.data);
        w.parts.emplace_back(bytes, bytes + part.size);
    }
    ega.generation = screen;
    mdrv.generation = pointer;
    mdrv.setPosCount = set;
    w.screen = take_screen().colour;
    return w;
}

void expect_same(const Whole& actual, const Whole& expected, const char* when) {
    const auto parts = machine_state_parts();
    ASSERT_EQ(actual.parts.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_TRUE(actual.parts[i] == expected.parts[i]) << parts[i].name << " " << when;
    EXPECT_TRUE(actual.screen == expected.screen) << "the screen " << when;
}

} // namespace

// Save, another session on a machine without a mouse, load: the machine is
// byte for byte what was saved; and from there the session goes on to what a
// fresh run of both parts gives.
TEST(MachineState, LoadAfterAnotherSessionGoesOnAsAFreshRun) {
    machine_state_reset(true);
    queue(FIRST);
    queue(AFTER);
    run(explorer_main);
    const Whole fresh = whole();

    machine_state_reset(true);
    queue(FIRST);
    run(explorer_main);
    const Whole saved = whole();
    std::vector<uint8_t> bytes;
    machine_state_save(bytes);
    ASSERT_EQ(bytes.size(), machine_state_bytes());

    machine_state_reset(false);
    queue(OTHER, "zq");
    run(explorer_main);
    ASSERT_TRUE(machine_state_load(bytes.data(), bytes.size()));
    expect_same(whole(), saved, "after the load");

    queue(AFTER);
    run(explorer_command_loop);
    expect_same(whole(), fresh, "going on from the load");
}

// A reset leaves nothing of what came before: after sessions with and
// without a mouse it gives the bytes of the first reset, and a load keeps the
// screen's count going on.
TEST(MachineState, ResetIsTheSameWhateverCameBefore) {
    machine_state_reset(true);
    const Whole first = whole();
    queue(FIRST);
    run(explorer_main);
    machine_state_reset(false);
    queue(OTHER, "zq");
    run(explorer_main);
    machine_state_reset(true);
    expect_same(whole(), first, "after a reset");
    EXPECT_EQ(con_keys_queued(), 0);

    std::vector<uint8_t> bytes;
    machine_state_save(bytes);
    const uint32_t generation = ega.generation;
    ASSERT_TRUE(machine_state_load(bytes.data(), bytes.size()));
    EXPECT_EQ(ega.generation, generation + 1);
}

// Bytes that are no save of this version and size change nothing.
TEST(MachineState, LoadRefusesWhatIsNoSave) {
    machine_state_reset(true);
    queue(FIRST);
    run(explorer_main);
    std::vector<uint8_t> good;
    machine_state_save(good);
    const std::function<void(std::vector<uint8_t>&)> damage[] = {
        [](std::vector<uint8_t>& b) { b.clear(); },
        [](std::vector<uint8_t>& b) { b.pop_back(); },
        [](std::vector<uint8_t>& b) { b.push_back(0); },
        [](std::vector<uint8_t>& b) { b[0] ^= 1; },
        [](std::vector<uint8_t>& b) { b[MACHINE_STATE_MAGIC_BYTES] += 1; },
    };
    machine_state_reset(false);
    const Whole before = whole();
    const uint32_t generation = ega.generation;
    for (size_t i = 0; i < std::size(damage); ++i) {
        std::vector<uint8_t> bad = good;
        damage[i](bad);
        EXPECT_FALSE(machine_state_load(bad.data(), bad.size())) << "case " << i;
    }
    expect_same(whole(), before, "after refused loads");
    EXPECT_EQ(ega.generation, generation);
}

#if defined(EGABROT_STATE_NM) && defined(EGABROT_STATE_LIBRARIES)
// The symbols' short name: after the last "::" (a static in a function, a
// name in an anonymous namespace).
static std::string short_name(const std::string& name) {
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// What the compiler makes itself (type information, guards, the sanitizers'
// and the unwinder's objects), and constants, named in capitals, that it
// keeps in writable data for their pointers: no state.
static bool made_by_the_compiler_or_constant(const std::string& name) {
    for (const char* prefix :
         {"typeinfo", "vtable for", "VTT for", "guard variable", "DW.ref.", "__", "."})
        if (name.rfind(prefix, 0) == 0) return true;
    const std::string last = short_name(name);
    if (last.rfind("__", 0) == 0) return true;
    return last.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
}
#endif

// Every object the explorer's and the model's libraries define in writable
// memory is a part of the save or named as left out, with its reason: module
// state added later, and forgotten here, would break Back and a session
// opened in the window without a word.
TEST(MachineState, EveryModuleObjectIsSavedOrToldWhyNot) {
#if defined(EGABROT_STATE_NM) && defined(EGABROT_STATE_LIBRARIES)
    const std::string command =
        std::string(EGABROT_STATE_NM) + " -C --defined-only " + EGABROT_STATE_LIBRARIES;
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr) << command;
    std::vector<std::string> named;
    for (const MachinePart& part : machine_state_parts())
        named.emplace_back(part.name);
    for (const MachineUnsaved& left : machine_state_unsaved())
        named.emplace_back(left.name);
    char line[4096];
    int objects = 0;
    while (std::fgets(line, sizeof line, nm)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // "ADDRESS TYPE NAME": data (d), zeroed data (b), small data (s, g),
        // unique and weak objects (u, v); read-only data and code are no state.
        const size_t first = text.find(' ');
        if (first == std::string::npos || first + 3 > text.size() || text[first + 2] != ' ')
            continue;
        const char type =
            static_cast<char>(std::tolower(static_cast<unsigned char>(text[first + 1])));
        if (std::string_view("dbsguv").find(type) == std::string_view::npos) continue;
        const std::string name = text.substr(first + 3);
        if (made_by_the_compiler_or_constant(name)) continue;
        ++objects;
        EXPECT_NE(std::find(named.begin(), named.end(), short_name(name)), named.end())
            << "'" << name << "' is state of the explorer or the model that "
            << "state/machine_state.cpp neither saves (PARTS) nor lists as left out (UNSAVED)";
    }
    EXPECT_EQ(pclose(nm), 0) << command;
    EXPECT_GE(objects, 8) << "nm found too few objects to be reading the libraries";
#else
    GTEST_SKIP() << "no nm for this build's libraries";
#endif
}
