// The SIMD kernels' lane machinery, shared by kernel_sse2.cpp and
// kernel_avx2.cpp, each of which supplies the vector operations (L) for its
// width. Everything here has internal linkage: the AVX2 file is compiled for
// AVX2, and none of its code may be shared with the baseline build. It calls
// only the out-of-line routines of exact.h.
//
// Three groups of L::WIDTH lanes step together. A step whose bracket test
// fails, whose modulus may have reached the threshold, or which is a lane's
// last is an event: the groups are written out, each event lane is finished
// in scalar code (exact_step, exact_modulus), a lane whose sample ended takes
// the next sample, and the groups are loaded again.
#pragma once

#include <cstdint>

#include "core/exact.h"

namespace {

constexpr int LANE_GROUPS = 3; // more spills registers; fewer leaves latency bare

template <int Width> struct LaneGroup {
    alignas(32) double zRe[Width], zIm[Width], newRe[Width], newIm[Width];
    alignas(32) double cRe[Width], cIm[Width], cError[Width], steps[Width];
    int sample[Width]; // -1: the lane has no sample
};

// An idle lane is the point 0, which never escapes, with a step count that
// never reaches the limit, so it raises no events.
constexpr double IDLE_STEPS = -1.0e300;

template <int Width> struct LaneFeed {
    const float* re;
    const float* im;
    int size;
    int next;
    int busy;
    void start(LaneGroup<Width>& g, int lane) {
        const bool have = next < size;
        g.sample[lane] = have ? next : -1;
        g.cRe[lane] = have ? re[next] : 0.0;
        g.cIm[lane] = have ? im[next] : 0.0;
        g.cError[lane] = (g.cRe[lane] < 0 ? -g.cRe[lane] : g.cRe[lane]) * 0x1p-50;
        g.zRe[lane] = 0.0;
        g.zIm[lane] = 0.0;
        g.steps[lane] = have ? 0.0 : IDLE_STEPS;
        if (have) {
            ++next;
            ++busy;
        }
    }
};

// The scalar end of an event lane's step: the fast result when its brackets
// held, the exact one otherwise; then the escape test and the lane's end.
template <int Width>
void finish_lane(LaneGroup<Width>& g, int lane, bool bracketsHeld, int16_t iterations,
                 double threshold, double below, LaneFeed<Width>& feed, int16_t* counts) {
    float zRe = static_cast<float>(g.zRe[lane]);
    float zIm = static_cast<float>(g.zIm[lane]);
    if (bracketsHeld) {
        zRe = static_cast<float>(g.newRe[lane]);
        zIm = static_cast<float>(g.newIm[lane]);
    } else {
        exact_step(zRe, zIm, static_cast<float>(g.cRe[lane]), static_cast<float>(g.cIm[lane]));
    }
    const double s = double{zRe} * zRe + double{zIm} * zIm;
    const bool escaped = s >= below && (s > threshold || exact_modulus(zRe, zIm) >= threshold);
    const double steps = g.steps[lane] + 1.0;
    if (escaped || steps >= iterations) {
        counts[g.sample[lane]] = escaped ? static_cast<int16_t>(steps) : iterations;
        --feed.busy;
        feed.start(g, lane);
        return;
    }
    g.zRe[lane] = zRe;
    g.zIm[lane] = zIm;
    g.steps[lane] = steps;
}

template <class L>
void lane_kernel(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts) {
    constexpr int W = L::WIDTH;
    if (iterations < 1) {
        for (int n = 0; n < size; ++n)
            counts[n] = iterations;
        return;
    }
    const double below = exact_below(threshold);
    LaneFeed<W> feed{re, im, size, 0, 0};
    LaneGroup<W> groups[LANE_GROUPS];
    for (LaneGroup<W>& g : groups)
        for (int lane = 0; lane < W; ++lane)
            feed.start(g, lane);

    using D = typename L::D;
    const D limit = L::set(iterations);
    const D vBelow = L::set(below);
    const D one = L::set(1.0);
    const D scale49 = L::set(0x1p-49);
    const D scale50 = L::set(0x1p-50);
    constexpr int ALL_LANES = (1 << W) - 1;

    while (feed.busy > 0) {
        D zRe[LANE_GROUPS], zIm[LANE_GROUPS], re2[LANE_GROUPS], im2[LANE_GROUPS];
        D steps[LANE_GROUPS];
#pragma GCC unroll 3
        for (int g = 0; g < LANE_GROUPS; ++g) {
            zRe[g] = L::load(groups[g].zRe);
            zIm[g] = L::load(groups[g].zIm);
            re2[g] = L::mul(zRe[g], zRe[g]);
            im2[g] = L::mul(zIm[g], zIm[g]);
            steps[g] = L::load(groups[g].steps);
        }
        int events[LANE_GROUPS];
        int held[LANE_GROUPS];
        D newRe[LANE_GROUPS], newIm[LANE_GROUPS];
        for (;;) {
            int any = 0;
#pragma GCC unroll 3
            for (int g = 0; g < LANE_GROUPS; ++g) {
                const D t = L::sub(re2[g], im2[g]);
                const D y = L::add(t, L::load(groups[g].cRe));
                const D e = L::add(L::mul(L::abs(t), scale49), L::load(groups[g].cError));
                const auto reLow = L::to_float(L::sub(y, e));
                const auto reHigh = L::to_float(L::add(y, e));
                const D q = L::mul(zRe[g], zIm[g]);
                const D yi = L::add(L::add(q, q), L::load(groups[g].cIm));
                const D ei = L::mul(L::abs(yi), scale50);
                const auto imLow = L::to_float(L::sub(yi, ei));
                const auto imHigh = L::to_float(L::add(yi, ei));
                newRe[g] = L::to_double(reLow);
                newIm[g] = L::to_double(imLow);
                held[g] = L::same_bits(reLow, reHigh) & L::same_bits(imLow, imHigh);
                const D nextRe2 = L::mul(newRe[g], newRe[g]);
                const D nextIm2 = L::mul(newIm[g], newIm[g]);
                const D nextSteps = L::add(steps[g], one);
                events[g] = (held[g] ^ ALL_LANES) | L::at_least(L::add(nextRe2, nextIm2), vBelow) |
                            L::at_least(nextSteps, limit);
                any |= events[g];
                if (events[g] == 0) { // a group without events may step on alone
                    zRe[g] = newRe[g];
                    zIm[g] = newIm[g];
                    re2[g] = nextRe2;
                    im2[g] = nextIm2;
                    steps[g] = nextSteps;
                }
            }
            if (any != 0) break;
        }
        // Groups with events kept their old state; the others already stepped.
        for (int g = 0; g < LANE_GROUPS; ++g) {
            LaneGroup<W>& group = groups[g];
            L::store(group.zRe, zRe[g]);
            L::store(group.zIm, zIm[g]);
            L::store(group.steps, steps[g]);
            if (events[g] == 0) continue;
            L::store(group.newRe, newRe[g]);
            L::store(group.newIm, newIm[g]);
            for (int lane = 0; lane < W; ++lane) {
                if (group.sample[lane] < 0) continue;
                const bool laneHeld = (held[g] >> lane & 1) != 0;
                if ((events[g] >> lane & 1) != 0) {
                    finish_lane(group, lane, laneHeld, iterations, threshold, below, feed, counts);
                } else {
                    group.zRe[lane] = group.newRe[lane];
                    group.zIm[lane] = group.newIm[lane];
                    group.steps[lane] += 1.0;
                }
            }
        }
    }
}

} // namespace
