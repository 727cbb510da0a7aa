// SPDX-License-Identifier: MIT
// The portable kernel and the choice of kernel.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/exact.h"
#include "core/kernel_lanes.h"
#include "core/kernels.h"

namespace {
// One lane a group, in plain doubles: the groups interleave samples, which
// lets a scalar processor overlap their dependent chains.
struct ScalarLanes {
    static constexpr int WIDTH = 1;
    static constexpr int GROUPS = 4;
    using D = double;
    using M = bool;
    static D set(double v) { return v; }
    static D load(const double* p) { return *p; }
    static void store(double* p, D v) { *p = v; }
    static D add(D a, D b) { return a + b; }
    static D sub(D a, D b) { return a - b; }
    static D mul(D a, D b) { return a * b; }
    static D abs(D a) { return std::fabs(a); }
    static float to_float(D a) { return static_cast<float>(a); }
    static D to_double(float a) { return a; }
    // The power of two at the bottom of a's binade (its exponent field alone).
    static D binade(D a) {
        // Masking clears the sign and the fraction: -6.5 gives 4.0, from which lane_kernel's
        // reHalf makes 2^-22, half the float step between 4 and 8. Zero and subnormals give 0,
        // which is why lane_kernel raises the product to its least value; infinity and NaN both
        // give infinity.
        uint64_t bits;
        std::memcpy(&bits, &a, sizeof bits);
        bits &= 0x7FF0000000000000;
        std::memcpy(&a, &bits, sizeof bits);
        return a;
    }
    static D max(D a, D b) { return a < b ? b : a; }
    // Products of floats are exact: the sum rounds once either way.
    static D mul_add(D a, D b, D c) { return a * b + c; }
    static D mul_sub(D a, D b, D c) { return a * b - c; }
    // Written as a negated less-than, not as >=, so that a NaN gap counts as failed and the step
    // goes to the exact routine.
    static M not_below(D a, D b) { return !(a < b); }
    // The bool becomes 0 or 1, which is the one-lane form of the bit mask the vector kernels
    // return.
    static int event_bits(M failed, D modulus, D below) { return failed || modulus >= below; }
    static int bits(M m) { return m; }
    static int above_bits(D a, D b) { return a > b; }
    static M none() { return false; }
    // A group has only lane 0, so the mask is set whatever the index.
    static M lane(int) { return true; }
    static M either(M a, M b) { return a || b; }
    static D select(M m, D a, D b) { return m ? a : b; }
    static D clear(M m, D a) { return m ? 0.0 : a; }
};
} // namespace

void kernel_portable(const float* re, const float* im, int size, int16_t iterations,
                     double threshold, int16_t* counts, const float* startRe,
                     const float* startIm) {
    lane_kernel<ScalarLanes>(re, im, size, iterations, threshold, counts, startRe, startIm);
}

// A kernel that this build leaves out has no case here and falls to the default, so callers may
// ask about any enumerator on any platform.
bool kernel_available(Kernel kernel) {
    switch (kernel) {
    case Kernel::Portable:
        return true;
#if EGABROT_KERNEL_SSE2
    case Kernel::Sse2:
        return true; // every x86-64 processor has it; a wasm build has SIMD or not
#endif
#if defined(__x86_64__)
    case Kernel::Avx2:
        // Both features are needed, because the AVX2 lanes use fused multiply-adds, which are a
        // separate processor feature.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case Kernel::Avx512:
        // The compiler's check asks the system too, whether it saves the
        // 512-bit registers.
        return __builtin_cpu_supports("avx512f");
#endif
#if EGABROT_KERNEL_NEON
    case Kernel::Neon:
        return true; // every 64-bit ARM processor has it
#endif
    default:
        return false;
    }
}

// Wider lanes are tried first, so the order of the tests is the preference. Portable needs no test
// and ends the chain.
Kernel kernel_best() {
    if (kernel_available(Kernel::Avx512)) return Kernel::Avx512;
    if (kernel_available(Kernel::Avx2)) return Kernel::Avx2;
    if (kernel_available(Kernel::Sse2)) return Kernel::Sse2;
    if (kernel_available(Kernel::Neon)) return Kernel::Neon;
    return Kernel::Portable;
}

const char* kernel_name(Kernel kernel) {
    switch (kernel) {
    case Kernel::Sse2:
        return "sse2";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    case Kernel::Neon:
        return "neon";
    default:
        return "portable";
    }
}

// The match is exact and case-sensitive, and kernel is left unwritten when it fails. Success says
// only that the name is known, not that the kernel can run here.
bool kernel_from_name(const char* name, Kernel& kernel) {
    for (Kernel k : KERNELS)
        if (std::strcmp(name, kernel_name(k)) == 0) {
            kernel = k;
            return true;
        }
    return false;
}

Kernel kernel_default() {
    const char* name = std::getenv("EGABROT_KERNEL");
    Kernel kernel;
    // The order matters: kernel has no value until kernel_from_name succeeds. An unset, unknown or
    // unavailable choice, such as "neon" on x86-64, falls through to kernel_best.
    if (name != nullptr && kernel_from_name(name, kernel) && kernel_available(kernel))
        return kernel;
    return kernel_best();
}

// The processor is not checked here, so a caller must pass a kernel that kernel_available accepts.
void kernel_escape_counts(Kernel kernel, const float* re, const float* im, int size,
                          int16_t iterations, double threshold, int16_t* counts,
                          const float* startRe, const float* startIm) {
    switch (kernel) {
#if EGABROT_KERNEL_SSE2
    case Kernel::Sse2:
        kernel_sse2(re, im, size, iterations, threshold, counts, startRe, startIm);
        return;
#endif
#if defined(__x86_64__)
    case Kernel::Avx2:
        kernel_avx2(re, im, size, iterations, threshold, counts, startRe, startIm);
        return;
    case Kernel::Avx512:
        kernel_avx512(re, im, size, iterations, threshold, counts, startRe, startIm);
        return;
#endif
#if EGABROT_KERNEL_NEON
    case Kernel::Neon:
        kernel_neon(re, im, size, iterations, threshold, counts, startRe, startIm);
        return;
#endif
    // Takes Portable and also any kernel compiled out of this build.
    default:
        kernel_portable(re, im, size, iterations, threshold, counts, startRe, startIm);
        return;
    }
}
