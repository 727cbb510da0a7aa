// SPDX-License-Identifier: MIT
// The AVX-512 kernel: three groups of eight double lanes, their tests'
// results in mask registers. This file alone is compiled for AVX-512
// (foundation instructions only); kernel_best picks it only where the
// processor and the system have it.
#if defined(__x86_64__)

// GCC 12's header leaves the unused destination of its conversions and
// max as an "undefined" vector, which it then warns may be uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "core/kernel_lanes.h"
#include "core/kernels.h"

namespace {
struct Avx512Lanes {
    static constexpr int WIDTH = 8;
    static constexpr int GROUPS = 3;
    using D = __m512d;
    using M = __mmask8;
    static D set(double v) { return _mm512_set1_pd(v); }
    static D load(const double* p) { return _mm512_load_pd(p); }
    static void store(double* p, D v) { _mm512_store_pd(p, v); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D abs(D a) { return _mm512_abs_pd(a); }
    static __m256 to_float(D a) { return _mm512_cvtpd_ps(a); }
    static D to_double(__m256 a) { return _mm512_cvtps_pd(a); }
    // The power of two at the bottom of a's binade (its exponent field alone).
    static D binade(D a) {
        return _mm512_castsi512_pd(
            _mm512_and_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7FF0000000000000)));
    }
    static D max(D a, D b) { return _mm512_max_pd(a, b); }
    static D mul_add(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
    static D mul_sub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
    // Set where a < b fails, NaN included.
    static M not_below(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
    static int event_bits(M failed, D modulus, D below) {
        return failed | _mm512_cmp_pd_mask(modulus, below, _CMP_GE_OQ);
    }
    static int bits(M m) { return m; }
    static int above_bits(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static M none() { return 0; }
    static M lane(int n) { return static_cast<M>(1u << n); }
    static M either(M a, M b) { return a | b; }
    static D select(M m, D a, D b) { return _mm512_mask_blend_pd(m, b, a); }
    static D clear(M m, D a) { return _mm512_maskz_mov_pd(static_cast<M>(~m), a); }
};
} // namespace

void kernel_avx512(const float* re, const float* im, int size, int16_t iterations, double threshold,
                   int16_t* counts, const float* startRe, const float* startIm) {
    lane_kernel<Avx512Lanes>(re, im, size, iterations, threshold, counts, startRe, startIm);
}

#endif
