// SPDX-License-Identifier: MIT
// The lane machinery of the kernels, shared by kernel_scalar.cpp (one lane a
// group, plain doubles), kernel_sse2.cpp and kernel_avx2.cpp, each of which
// supplies the operations (L) for its width (kernel_avx512.cpp too). Everything here has internal
// linkage: the AVX2 and AVX-512 files are compiled for those, and none of its code may be
// shared with the baseline build. It calls only the out-of-line routines of
// exact.h.
//
// L::GROUPS groups of L::WIDTH lanes step together, independent chains that
// hide each other's latency. A step that fails the fast test of kernels.h or
// whose modulus may have reached the threshold is an event; so is the step at
// which the busiest lane makes its last one. At an event a group whose event
// lanes all passed the fast test and surely escaped (or ran out of steps)
// stays in its registers: those lanes write their counts and take their next
// samples by blends, z = 0 and the new c. Only a group with a lane that needs the exact
// routines is written out, finished lane by lane in scalar code (exact_step,
// exact_modulus) and loaded again. On real views that is a few steps in ten
// thousand; a lane ends every hundred steps or so.
#pragma once

#include <cstdint>

#include "core/exact.h"

namespace {

template <int Width> struct LaneGroup {
    alignas(64) double zRe[Width], zIm[Width], oldRe[Width], oldIm[Width];
    alignas(64) double cRe[Width], cIm[Width], cError[Width];
    int64_t start[Width]; // the kernel's step count when the sample began
    int sample[Width];    // -1: the lane has no sample, and stays at the point 0
};

template <int Width> struct LaneFeed {
    const float* re;
    const float* im;
    int size;
    int next;
    int busy;
    int64_t tick;     // steps every lane has made since the kernel began
    int64_t lastTick; // the busiest lane's last step; -1 when that lane ended
    // Each sample's first z, for the tests' probes; null: 0, as in a drawing.
    const float* startRe;
    const float* startIm;
    void start(LaneGroup<Width>& g, int lane) {
        const bool have = next < size;
        g.sample[lane] = have ? next : -1;
        g.cRe[lane] = have ? re[next] : 0.0;
        g.cIm[lane] = have ? im[next] : 0.0;
        g.cError[lane] = (g.cRe[lane] < 0 ? -g.cRe[lane] : g.cRe[lane]) * 0x1p-49;
        g.zRe[lane] = have && startRe ? startRe[next] : 0.0;
        g.zIm[lane] = have && startIm ? startIm[next] : 0.0;
        g.start[lane] = tick;
        if (have) {
            ++next;
            ++busy;
        }
    }
};

// The scalar end of an event lane's step: the fast result when it passed the
// fast test, the exact one from the old z otherwise; then the escape test and the
// lane's end.
template <int Width>
void finish_lane(LaneGroup<Width>& g, int lane, bool held, int16_t iterations, double threshold,
                 double below, LaneFeed<Width>& feed, int16_t* counts) {
    float zRe = static_cast<float>(g.zRe[lane]);
    float zIm = static_cast<float>(g.zIm[lane]);
    if (!held) {
        zRe = static_cast<float>(g.oldRe[lane]);
        zIm = static_cast<float>(g.oldIm[lane]);
        exact_step(zRe, zIm, static_cast<float>(g.cRe[lane]), static_cast<float>(g.cIm[lane]));
    }
    const double s = double{zRe} * zRe + double{zIm} * zIm;
    const bool escaped = s >= below && (s > threshold || exact_modulus(zRe, zIm) >= threshold);
    const int64_t steps = feed.tick - g.start[lane];
    if (escaped || steps >= iterations) {
        counts[g.sample[lane]] = escaped ? static_cast<int16_t>(steps) : iterations;
        if (g.start[lane] + iterations - 1 == feed.lastTick) feed.lastTick = -1;
        --feed.busy;
        feed.start(g, lane);
        return;
    }
    g.zRe[lane] = zRe;
    g.zIm[lane] = zIm;
}

template <class L>
void lane_kernel(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe, const float* startIm) {
    constexpr int W = L::WIDTH;
    constexpr int G = L::GROUPS;
    if (iterations < 1) {
        for (int n = 0; n < size; ++n)
            counts[n] = iterations;
        return;
    }
    const double below = exact_below(threshold);
    LaneFeed<W> feed{re, im, size, 0, 0, 0, -1, startRe, startIm};
    LaneGroup<W> groups[G];
    for (LaneGroup<W>& g : groups)
        for (int lane = 0; lane < W; ++lane)
            feed.start(g, lane);

    using D = typename L::D;
    using M = typename L::M;
    const D vBelow = L::set(below);
    const D vThreshold = L::set(threshold);
    const D reHalf = L::set(0x1p-24);
    const D imHalf = L::set(0x1p-24 - 0x1p-48);
    const D reScale = L::set(0x1p-48);
    const D least = L::set(0x1p-1022);

    D zRe[G], zIm[G], im2[G], cRe[G], cIm[G], cError[G];
    auto load = [&](int g) {
        zRe[g] = L::load(groups[g].zRe);
        zIm[g] = L::load(groups[g].zIm);
        cRe[g] = L::load(groups[g].cRe);
        cIm[g] = L::load(groups[g].cIm);
        cError[g] = L::load(groups[g].cError);
        im2[g] = L::mul(zIm[g], zIm[g]);
    };
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
        load(g);

    while (feed.busy > 0) {
        // The busiest lane's last step is an event.
        if (feed.lastTick < 0) {
            int64_t oldest = feed.tick;
            for (const LaneGroup<W>& g : groups)
                for (int lane = 0; lane < W; ++lane)
                    if (g.sample[lane] >= 0 && g.start[lane] < oldest) oldest = g.start[lane];
            feed.lastTick = oldest + iterations - 1;
        }
        const int64_t lastTick = feed.lastTick;

        D newRe[G], newIm[G], nextIm2[G], modulus[G];
        M failed[G];
        int events[G];
        bool last = false;
        for (;;) {
            last = feed.tick == lastTick;
            int any = 0;
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) {
                // The products of floats are exact in double, so a fused
                // multiply-add rounds once, as the separate sum would.
                const D t = L::mul_sub(zRe[g], zRe[g], im2[g]);
                const D y = L::add(t, cRe[g]);
                const D yi = L::mul_add(L::add(zRe[g], zRe[g]), zIm[g], cIm[g]);
                newRe[g] = L::to_double(L::to_float(y));
                newIm[g] = L::to_double(L::to_float(yi));
                nextIm2[g] = L::mul(newIm[g], newIm[g]);
                modulus[g] = L::mul_add(newRe[g], newRe[g], nextIm2[g]);
                // The float of y is the step's when y's distance to it plus
                // the error bound stays below the half float step on y's
                // side of it (see kernels.h).
                const D reGap =
                    L::add(L::abs(L::sub(y, newRe[g])), L::mul_add(L::abs(t), reScale, cError[g]));
                const D imGap = L::abs(L::sub(yi, newIm[g]));
                failed[g] =
                    L::either(L::not_below(reGap, L::max(L::mul(L::binade(y), reHalf), least)),
                              L::not_below(imGap, L::max(L::mul(L::binade(yi), imHalf), least)));
                events[g] = L::event_bits(failed[g], modulus[g], vBelow);
                any |= events[g];
            }
            ++feed.tick;
            if (any != 0 || last) break;
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) {
                zRe[g] = newRe[g];
                zIm[g] = newIm[g];
                im2[g] = nextIm2[g];
            }
        }
        // Every group takes its step in its registers unless one of its event
        // lanes needs the exact routines; then it is finished lane by lane and
        // loaded again.
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            LaneGroup<W>& group = groups[g];
            int endBits = events[g];
            if (last)
                for (int lane = 0; lane < W; ++lane)
                    if (group.sample[lane] >= 0 && group.start[lane] + iterations - 1 == lastTick)
                        endBits |= 1 << lane;
            const int heldBits = ~L::bits(failed[g]);
            const int sureBits = heldBits & L::above_bits(modulus[g], vThreshold);
            if (endBits == 0 || (events[g] & ~sureBits) == 0) {
                zRe[g] = newRe[g];
                zIm[g] = newIm[g];
                im2[g] = nextIm2[g];
                if (endBits == 0) continue;
                // Each event lane escaped, each other end lane made its last
                // step: counts out, next samples in.
                M fresh = L::none();
                for (int bits = endBits; bits != 0; bits &= bits - 1) {
                    const int lane = __builtin_ctz(static_cast<unsigned>(bits));
                    if (group.sample[lane] < 0) continue;
                    const int64_t steps = feed.tick - group.start[lane];
                    counts[group.sample[lane]] =
                        (sureBits >> lane & 1) != 0 ? static_cast<int16_t>(steps) : iterations;
                    if (group.start[lane] + iterations - 1 == feed.lastTick) feed.lastTick = -1;
                    --feed.busy;
                    feed.start(group, lane);
                    const M one = L::lane(lane);
                    fresh = L::either(fresh, one);
                    cRe[g] = L::select(one, L::set(group.cRe[lane]), cRe[g]);
                    cIm[g] = L::select(one, L::set(group.cIm[lane]), cIm[g]);
                    cError[g] = L::select(one, L::set(group.cError[lane]), cError[g]);
                }
                if (startRe) {
                    zRe[g] = L::select(fresh, L::load(group.zRe), zRe[g]);
                    zIm[g] = L::select(fresh, L::load(group.zIm), zIm[g]);
                    im2[g] = L::mul(zIm[g], zIm[g]);
                    continue;
                }
                zRe[g] = L::clear(fresh, zRe[g]);
                zIm[g] = L::clear(fresh, zIm[g]);
                im2[g] = L::clear(fresh, im2[g]);
                continue;
            }
            L::store(group.oldRe, zRe[g]);
            L::store(group.oldIm, zIm[g]);
            L::store(group.zRe, newRe[g]);
            L::store(group.zIm, newIm[g]);
            for (int bits = endBits; bits != 0; bits &= bits - 1) {
                const int lane = __builtin_ctz(static_cast<unsigned>(bits));
                if (group.sample[lane] >= 0)
                    finish_lane(group, lane, (heldBits >> lane & 1) != 0, iterations, threshold,
                                below, feed, counts);
            }
            load(g);
        }
    }
}

} // namespace
