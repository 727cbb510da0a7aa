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
    // All ones in a lane whose two brackets each rounded to one float.
    static M brackets_hold(__m128 reLow, __m128 reHigh, __m128 imLow, __m128 imHigh) {
        const __m128i re = _mm_cmpeq_epi32(_mm_castps_si128(reLow), _mm_castps_si128(reHigh));
        const __m128i im = _mm_cmpeq_epi32(_mm_castps_si128(imLow), _mm_castps_si128(imHigh));
        return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_and_si128(re, im)));
    }
    static int event_bits(M held, D modulus, D below) {
        const D ones = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_movemask_pd(
            _mm256_or_pd(_mm256_andnot_pd(held, ones), _mm256_cmp_pd(modulus, below, _CMP_GE_OQ)));
    }
    static int bits(M held) { return _mm256_movemask_pd(held); }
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
                 int16_t* counts) {
    lane_kernel<Avx2Lanes>(re, im, size, iterations, threshold, counts);
}

#endif
