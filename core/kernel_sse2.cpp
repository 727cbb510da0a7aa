// SPDX-License-Identifier: MIT
// The SSE2 kernel: three groups of two double lanes. SSE2 is part of
// every x86-64 processor, so this file needs no options of its own there.
// A wasm build with SIMD (-msimd128) compiles it too, with -msse2: emscripten
// maps each of these intrinsics onto wasm SIMD operations, every one of them
// exact as on x86-64 (IEEE sums, products and compares, float conversions
// rounding to nearest even, bitwise operations; nothing fused), so the
// counts are the same bits.
#include "core/kernels.h"

#if EGABROT_KERNEL_SSE2

#include <emmintrin.h>

#include "core/kernel_lanes.h"

namespace {
struct Sse2Lanes {
    static constexpr int WIDTH = 2;
    static constexpr int GROUPS = 3;
    using D = __m128d;
    using M = __m128d;
    static D set(double v) { return _mm_set1_pd(v); }
    static D load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, D v) { _mm_store_pd(p, v); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D abs(D a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
#if defined(__wasm_simd128__)
    // The kernel widens every float it makes at once; LLVM 14 folds that pair
    // of vector conversions into scalar ones, lane by lane, unless an empty
    // asm statement stands between them.
    static __m128 to_float(D a) {
        __m128 f = _mm_cvtpd_ps(a);
        __asm__("" : "+r"(f));
        return f;
    }
#else
    static __m128 to_float(D a) {
        return _mm_cvtpd_ps(a);
    }
#endif
    static D to_double(__m128 a) {
        return _mm_cvtps_pd(a);
    }
    // The power of two at the bottom of a's binade (its exponent field alone).
    static D binade(D a) {
        return _mm_and_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(0x7FF0000000000000)));
    }
    static D max(D a, D b) {
        return _mm_max_pd(a, b);
    }
    // Products of floats are exact: the sum rounds once either way.
    static D mul_add(D a, D b, D c) {
        return _mm_add_pd(_mm_mul_pd(a, b), c);
    }
    static D mul_sub(D a, D b, D c) {
        return _mm_sub_pd(_mm_mul_pd(a, b), c);
    }
    // All ones where a < b fails, NaN included.
    static M not_below(D a, D b) {
        return _mm_cmpnlt_pd(a, b);
    }
    static int event_bits(M failed, D modulus, D below) {
        return _mm_movemask_pd(_mm_or_pd(failed, _mm_cmpge_pd(modulus, below)));
    }
    static int bits(M m) {
        return _mm_movemask_pd(m);
    }
    static int above_bits(D a, D b) {
        return _mm_movemask_pd(_mm_cmpgt_pd(a, b));
    }
    static M none() {
        return _mm_setzero_pd();
    }
    static M lane(int n) {
        return _mm_castsi128_pd(_mm_set_epi64x(-(n == 1), -(n == 0)));
    }
    static M either(M a, M b) {
        return _mm_or_pd(a, b);
    }
    static D select(M m, D a, D b) {
        return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b));
    }
    static D clear(M m, D a) {
        return _mm_andnot_pd(m, a);
    }
};
} // namespace

void kernel_sse2(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe, const float* startIm) {
    lane_kernel<Sse2Lanes>(re, im, size, iterations, threshold, counts, startRe, startIm);
}

#endif
