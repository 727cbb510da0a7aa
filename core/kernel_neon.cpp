// SPDX-License-Identifier: MIT
// The NEON kernel: three groups of two double lanes, the shape of the SSE2
// one. Advanced SIMD is part of every 64-bit ARM processor, so this file
// needs no options of its own. Every operation is exact as the SSE2 one is
// (IEEE sums, products and compares; float conversions rounding to nearest
// even, as the floating-point control register has it by default, with
// subnormals kept; bitwise operations), and where an SSE2 instruction has no
// like (max, the sign masks) its result is built lane by lane, so the
// counts are the same bits.
#include "core/kernels.h"

#if EGABROT_KERNEL_NEON

#include <arm_neon.h>

#include "core/kernel_lanes.h"

namespace {
struct NeonLanes {
    static constexpr int WIDTH = 2;
    static constexpr int GROUPS = 3;
    using D = float64x2_t;
    using M = uint64x2_t; // all ones or all zeros per lane
    static D set(double v) { return vdupq_n_f64(v); }
    static D load(const double* p) { return vld1q_f64(p); }
    static void store(double* p, D v) { vst1q_f64(p, v); }
    static D add(D a, D b) { return vaddq_f64(a, b); }
    static D sub(D a, D b) { return vsubq_f64(a, b); }
    static D mul(D a, D b) { return vmulq_f64(a, b); }
    static D abs(D a) { return vabsq_f64(a); }
    static float32x2_t to_float(D a) { return vcvt_f32_f64(a); }
    static D to_double(float32x2_t a) { return vcvt_f64_f32(a); }
    // The power of two at the bottom of a's binade (its exponent field alone).
    static D binade(D a) {
        return vreinterpretq_f64_u64(
            vandq_u64(vreinterpretq_u64_f64(a), vdupq_n_u64(0x7FF0000000000000)));
    }
    // a where a > b, else b (NaN included), as SSE2's max gives it.
    static D max(D a, D b) { return vbslq_f64(vcgtq_f64(a, b), a, b); }
    // Products of floats are exact: the sum rounds once either way.
    static D mul_add(D a, D b, D c) { return vaddq_f64(vmulq_f64(a, b), c); }
    static D mul_sub(D a, D b, D c) { return vsubq_f64(vmulq_f64(a, b), c); }
    // All ones where a < b fails, NaN included.
    static M not_below(D a, D b) {
        return vreinterpretq_u64_u32(vmvnq_u32(vreinterpretq_u32_u64(vcltq_f64(a, b))));
    }
    // One bit per lane, lane 0 lowest.
    static int bits(M m) {
        return static_cast<int>((vgetq_lane_u64(m, 0) & 1) | (vgetq_lane_u64(m, 1) & 1) << 1);
    }
    static int event_bits(M failed, D modulus, D below) {
        return bits(vorrq_u64(failed, vcgeq_f64(modulus, below)));
    }
    static int above_bits(D a, D b) { return bits(vcgtq_f64(a, b)); }
    static M none() { return vdupq_n_u64(0); }
    static M lane(int n) {
        const uint64_t lanes[2] = {n == 0 ? ~uint64_t{0} : 0, n == 1 ? ~uint64_t{0} : 0};
        return vld1q_u64(lanes);
    }
    static M either(M a, M b) { return vorrq_u64(a, b); }
    static D select(M m, D a, D b) { return vbslq_f64(m, a, b); }
    static D clear(M m, D a) {
        return vreinterpretq_f64_u64(vbicq_u64(vreinterpretq_u64_f64(a), m));
    }
};
} // namespace

void kernel_neon(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe, const float* startIm) {
    lane_kernel<NeonLanes>(re, im, size, iterations, threshold, counts, startRe, startIm);
}

#endif
