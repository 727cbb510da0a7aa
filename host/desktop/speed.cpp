// SPDX-License-Identifier: MIT
#include "host/desktop/speed.h"

#include <SDL2/SDL.h>

#include <string>
#include <thread>

#include "host/desktop/overlay.h"
#include "host/desktop/title.h"

namespace {

// Keeps the window's one pacer and tells the user which machine it runs at. Steps and the turbo
// key both go through choose, which sets the pacer first and then builds the text from it for
// title and overlay. speed_start replaces the whole state, so turbo and a hold end there too.
struct Pace {
    Pacer pacer;
    bool named = false; // a machine was chosen: the title names it, max too
};

Pace pace;

} // namespace

int64_t speed_now_ns() {
    const uint64_t ticks = SDL_GetPerformanceCounter();
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    // Whole seconds and the rest are scaled apart, since ticks * 1e9 would overflow 64 bits: 25
    // ticks at 10 a second give 2e9 + 5e8.
    return static_cast<int64_t>(ticks / frequency * 1'000'000'000 +
                                ticks % frequency * 1'000'000'000 / frequency);
}

void speed_sleep_ns(int64_t ns) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

static std::string machine_text() {
    const Pacer& p = pace.pacer;
    std::string text;
    if (p.machine != PERIOD_MAX) text = periodMachines[p.machine].machine;
    if (p.turbo)
        text = text.empty() ? "turbo" : "turbo (" + text + ")";
    else if (text.empty() && pace.named)
        text = "full speed";
    return text;
}

static void show_machine() {
    title_set(TitlePart::Pace, machine_text());
}

// A machine chosen in the window is told over it too, for a full screen.
static void choose(int machine, bool turbo) {
    pacer_set(pace.pacer, machine, turbo, speed_now_ns());
    pace.named = true;
    show_machine();
    overlay_show(machine_text(), SDL_GetTicks64());
}

void speed_start(int machine) {
    pace = Pace{};
    // Without a choice it runs at max, but unnamed, so the title stays plain.
    pace.pacer.machine = machine < 0 ? PERIOD_MAX : machine;
    pace.named = machine >= 0;
    show_machine();
}

void speed_step(int by) {
    choose(pace.pacer.machine + by, pace.pacer.turbo);
}

void speed_toggle_turbo() {
    choose(pace.pacer.machine, !pace.pacer.turbo);
}

int speed_machine() {
    return pace.pacer.machine;
}

void speed_hold(bool held) {
    pace.pacer.held = held;
}

Pacer& speed_pacer() {
    return pace.pacer;
}
