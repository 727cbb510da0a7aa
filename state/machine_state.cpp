// SPDX-License-Identifier: MIT
#include "state/machine_state.h"

#include <cstring>

#include "core/explorer.h"
#include "mouse/mouse.h"
#include "panel/fields.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "platform/mouse_driver.h"
#include "platform/poll_credit.h"
#include "platform/system.h"

// Snapshots and restores the whole machine as one flat byte block, and can also put it back to its
// starting state. A single table of live objects drives the size, the save and the load, so those
// three agree on order and length by construction. Reset does not walk that table: it clears or
// re-initialises each object by its own statement, so a new part needs a line there as well as a
// row. Reset and load both finish by resynchronising the idle wait and voiding the poll credit,
// which depend on the console and driver state just replaced.
const char MACHINE_STATE_MAGIC[MACHINE_STATE_MAGIC_BYTES + 1] = "EGMS";

// 4 + 4 = 8 bytes: the magic's terminating zero is in the array but is not saved.
static constexpr size_t HEADER_BYTES = MACHINE_STATE_MAGIC_BYTES + sizeof MACHINE_STATE_VERSION;

// The explorer's parts first, then the machine model's, as the header's
// layout lists them.
static constexpr MachinePart PARTS[] = {
    {"explorerState", &explorerState, sizeof explorerState},
    {"textBuffer", textBuffer, sizeof textBuffer},
    {"mousePresent", &mousePresent, sizeof mousePresent},
    {"cursorShown", &cursorShown, sizeof cursorShown},
    {"ega", &ega, sizeof ega},
    {"gfx", &gfx, sizeof gfx},
    {"con", &con, sizeof con},
    {"mdrv", &mdrv, sizeof mdrv},
};

// Evaluated at compile time, so the static_assert below can check the sum: 8 + 88 + 322 + 2 + 2 +
// 112028 + 18 + 796 + 32 = 113296.
static constexpr size_t total_bytes() {
    size_t bytes = HEADER_BYTES;
    for (const MachinePart& part : PARTS)
        bytes += part.size;
    return bytes;
}
static constexpr size_t TOTAL_BYTES = total_bytes();
// The header's offsets, where a double is aligned to 8 (all but i686).
static_assert(alignof(ExplorerState) != 8 || TOTAL_BYTES == 113296,
              "machine_state.h's layout no longer holds: write the new one, and a new version");

static const MachineUnsaved UNSAVED[] = {
    {"currentChar", "the field editors write it before every read"},
    {"keysSeen", "sys_idle's: set from the console at a load and a reset"},
    {"pressesSeen", "sys_idle's: set from the driver at a load and a reset"},
    {"pollCredit", "void after a load and a reset"},
    {"drawingsEnded", "observation only (render_drawings_ended): runs on for the process"},
    {"renderProgress", "observation only: runs on for the process"},
    {"awaitingCommand", "observation only (explorer_awaiting_command), set by the loop itself"},
    {"keyChecks", "observation only (con_key_checks): runs on for the process"},
    {"positionReads", "observation only (mdrv_position_reads): runs on for the process"},
    {"pool", "the drawing's worker threads, idle between drawings"},
    {"chunksComputed", "the tests' count of chunks"},
    {"threadsWanted", "a host's setting"},
    {"kernelInUse", "a host's setting"},
    {"hostChunks", "the page's setting"},
    {"counts", "chunk_warm_up's scratch row, thrown away"},
    {"spread", "ega_snapshot's table, computed once"},
};

std::span<const MachinePart> machine_state_parts() {
    return PARTS;
}

std::span<const MachineUnsaved> machine_state_unsaved() {
    return UNSAVED;
}

size_t machine_state_bytes() {
    return TOTAL_BYTES;
}

void machine_state_reset(bool mouse) {
    std::memset(&explorerState, 0, sizeof explorerState);
    std::memset(textBuffer, 0, sizeof textBuffer);
    mousePresent = 0;
    cursorShown = 0;
    ega_reset();
    std::memset(&gfx, 0, sizeof gfx);
    con_reset();
    mdrv_install(mouse);
    // The driver's count of every press runs on across its own resets (a
    // program's function 0); a machine starts with none.
    mdrv.pressTotal = 0;
    // Must follow the console, driver and pressTotal resets, since it copies their counts. Run
    // earlier, it could keep a stale count, say 5 presses against 0 now, and the first idle wait
    // would return at once.
    sys_idle_reset();
    poll_credit_revoke();
}

void machine_state_save(std::vector<uint8_t>& out) {
    out.resize(TOTAL_BYTES);
    uint8_t* at = out.data();
    std::memcpy(at, MACHINE_STATE_MAGIC, MACHINE_STATE_MAGIC_BYTES);
    std::memcpy(at + MACHINE_STATE_MAGIC_BYTES, &MACHINE_STATE_VERSION,
                sizeof MACHINE_STATE_VERSION);
    at += HEADER_BYTES;
    for (const MachinePart& part : PARTS) {
        // Parts are packed without padding, so one can start at an unaligned offset (ega at 422);
        // copy bytes rather than cast the pointer.
        std::memcpy(at, part.data, part.size);
        at += part.size;
    }
}

bool machine_state_load(const uint8_t* bytes, size_t size) {
    uint32_t version = 0;
    // The size is compared first, so a short buffer is rejected before its magic is read.
    if (size != TOTAL_BYTES || std::memcmp(bytes, MACHINE_STATE_MAGIC, MACHINE_STATE_MAGIC_BYTES))
        return false;
    std::memcpy(&version, bytes + MACHINE_STATE_MAGIC_BYTES, sizeof version);
    if (version != MACHINE_STATE_VERSION) return false;
    // Taken before the loop, which overwrites ega and mdrv whole, these counts included.
    const uint32_t screenGeneration = ega.generation;
    const uint32_t pointerGeneration = mdrv.generation, setPositions = mdrv.setPosCount;
    const uint8_t* at = bytes + HEADER_BYTES;
    for (const MachinePart& part : PARTS) {
        std::memcpy(part.data, at, part.size);
        at += part.size;
    }
    // Counts on from the live value, not the saved one: live 7 and saved 3 give 8.
    ega.generation = screenGeneration + 1;
    mdrv.generation = pointerGeneration + 1;
    mdrv.setPosCount = setPositions;
    sys_idle_reset();
    // Credit granted for the old input must not outlive it, as the loaded state may hold a waiting
    // key or press.
    poll_credit_revoke();
    return true;
}
