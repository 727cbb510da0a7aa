// The portable kernel and the choice of kernel.
#include <cmath>

#include "core/exact.h"
#include "core/kernels.h"

static int16_t escape_count_portable(float cRe, float cIm, int16_t iterations, double threshold) {
    const double below = exact_below(threshold);
    const double cError = std::fabs(double{cRe}) * 0x1p-50;
    float zRe = 0.0f, zIm = 0.0f;
    double re2 = 0.0, im2 = 0.0;
    for (int k = 1; k <= iterations; ++k) {
        const double t = re2 - im2;
        const double y = t + cRe;
        const double e = std::fabs(t) * 0x1p-49 + cError;
        const float reLow = static_cast<float>(y - e);
        const float reHigh = static_cast<float>(y + e);
        const double q = double{zRe} * zIm * 2.0;
        const double yi = q + cIm;
        const double ei = std::fabs(yi) * 0x1p-50;
        const float imLow = static_cast<float>(yi - ei);
        const float imHigh = static_cast<float>(yi + ei);
        if (exact_float_bits(reLow) == exact_float_bits(reHigh) &&
            exact_float_bits(imLow) == exact_float_bits(imHigh)) {
            zRe = reLow;
            zIm = imLow;
        } else {
            exact_step(zRe, zIm, cRe, cIm);
        }
        re2 = double{zRe} * zRe;
        im2 = double{zIm} * zIm;
        const double s = re2 + im2;
        if (s >= below && (s > threshold || exact_modulus(zRe, zIm) >= threshold))
            return static_cast<int16_t>(k);
    }
    return iterations;
}

void kernel_portable(const float* re, const float* im, int size, int16_t iterations,
                     double threshold, int16_t* counts) {
    for (int n = 0; n < size; ++n)
        counts[n] = escape_count_portable(re[n], im[n], iterations, threshold);
}

bool kernel_available(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        return true;
#if defined(__x86_64__)
    case Kernel::Sse2:
        return true; // every x86-64 processor has it
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

Kernel kernel_best() {
    if (kernel_available(Kernel::Avx2)) return Kernel::Avx2;
    if (kernel_available(Kernel::Sse2)) return Kernel::Sse2;
    return Kernel::Portable;
}

const char* kernel_name(Kernel kernel) {
    switch (kernel) {
    case Kernel::Sse2:
        return "sse2";
    case Kernel::Avx2:
        return "avx2";
    default:
        return "portable";
    }
}

void kernel_escape_counts(Kernel kernel, const float* re, const float* im, int size,
                          int16_t iterations, double threshold, int16_t* counts) {
    switch (kernel) {
#if defined(__x86_64__)
    case Kernel::Sse2:
        kernel_sse2(re, im, size, iterations, threshold, counts);
        return;
    case Kernel::Avx2:
        kernel_avx2(re, im, size, iterations, threshold, counts);
        return;
#endif
    default:
        kernel_portable(re, im, size, iterations, threshold, counts);
        return;
    }
}
