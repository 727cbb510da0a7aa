// SPDX-License-Identifier: MIT
#include "host/pace/pacer.h"

#include <algorithm>

#include "host/session/feeder.h"

// Compares the time a period machine would need for the work drawn since an anchor with the wall
// time passed since then. The anchor pairs a wall time with render counts; pacer_set, a new
// drawing or too great a lag moves it, and pacer_lead measures from it.
int pacer_machine(const Pacer& pacer) {
    return pacer.turbo ? PERIOD_MAX : pacer.machine;
}

static void anchor_at(Pacer& pacer, int64_t nowNs, const RenderCounts& counts) {
    pacer.drawing = renderProgress.drawings;
    pacer.anchored = true;
    pacer.anchorNs = nowNs;
    pacer.anchor = counts;
}

void pacer_set(Pacer& pacer, int machine, bool turbo, int64_t nowNs) {
    pacer.machine = std::clamp(machine, 0, PERIOD_MAX);
    pacer.turbo = turbo;
    if (renderProgress.drawing) anchor_at(pacer, nowNs, renderProgress.total);
}

int64_t pacer_lead(Pacer& pacer, int64_t nowNs) {
    const int machine = pacer_machine(pacer);
    if (!renderProgress.drawing || machine == PERIOD_MAX) return 0;
    // A new drawing anchors at its starting counts, so work done before this first poll still adds
    // to the lead.
    if (!pacer.anchored || pacer.drawing != renderProgress.drawings)
        anchor_at(pacer, nowNs, renderProgress.atStart);
    const int64_t period = period_nanoseconds(machine, renderProgress.total - pacer.anchor);
    // With 50 ms of period work, 20 ms after the anchor gives a lead of 30 ms; 180 ms after it
    // gives -130 ms, which anchors afresh.
    const int64_t lead = pacer.anchorNs + period - nowNs;
    if (lead < -PACER_MAX_LAG_NS) anchor_at(pacer, nowNs, renderProgress.total);
    return std::max<int64_t>(lead, 0);
}

bool pacer_input_came(Pacer& pacer) {
    const uint64_t deliveries = feeder_deliveries();
    const bool came = deliveries != pacer.deliveriesSeen;
    pacer.deliveriesSeen = deliveries;
    return came;
}

bool pacer_paced(const Pacer& pacer) {
    return renderProgress.drawing && pacer_machine(pacer) != PERIOD_MAX && !feeder_replaying() &&
           !pacer.held;
}
