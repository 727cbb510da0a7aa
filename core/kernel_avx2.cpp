// SPDX-License-Identifier: MIT
// The AVX2 kernel: three groups of four double lanes. This file alone is
// compiled for AVX2; kernel_best picks it only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "core/kernel_lanes.h"
#include "core/kernels.h"

namespace {
struct Avx2Lanes {
    static constexpr int WIDTH = 4;
    static constexpr int GROUPS = 3; // more spills registers
    using D = __m256d;
    using M = __m256d;
    static D set(double v) { return _mm256_set1_pd(v); }
    static D load(const double* p) { return _mm256_load_pd(p); }
    static void store(double* p, D v) { _mm256_store_pd(p, v); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static __m128 to_float(D a) { return _mm256_cvtpd_ps(a); }
    static D to_double(__m128 a) { return _mm256_cvtps_pd(a); }
    // The power of two at the bottom of a's binade (its exponent field alone).
    static D binade(D a) {
        return _mm256_and_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000)));
    }
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    static D mul_add(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
    static D mul_sub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }
    // All ones where a < b fails, NaN included.
    static M not_below(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
    static int event_bits(M failed, D modulus, D below) {
        return _mm256_movemask_pd(_mm256_or_pd(failed, _mm256_cmp_pd(modulus, below, _CMP_GE_OQ)));
    }
    static int bits(M m) { return _mm256_movemask_pd(m); }
    static int above_bits(D a, D b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)); }
    static M none() { return _mm256_setzero_pd(); }
    static M lane(int n) {
        return _mm256_castsi256_pd(
            _mm256_cmpeq_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3)));
    }
    static M either(M a, M b) { return _mm256_or_pd(a, b); }
    static D select(M m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    static D clear(M m, D a) { return _mm256_andnot_pd(m, a); }
};
} // namespace

void kernel_avx2(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe, const float* startIm) {
    lane_kernel<Avx2Lanes>(re, im, size, iterations, threshold, counts, startRe, startIm);
}

#endif
