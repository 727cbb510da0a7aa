// SPDX-License-Identifier: MIT
// Escape-count kernels: the drawing's iteration over a batch of samples.
//
// Each kernel sets counts[n] to the escape count of the sample (re[n], im[n])
// for n < size: the number k of the step after which the squared modulus,
// as the drawing stores it, reached threshold (escape_threshold of the escape
// bound), from 1 to iterations, or iterations when no step did (also when
// iterations < 1). Every step is the exact one of exact_step, so all kernels
// give the same counts on every machine.
//
// A step is first made in double: the products of floats are exact, so
//   real: t = zRe^2 - zIm^2 and y = t + cRe each round once; the extended
//         result x lies within E = 2^-52 |t| + 2^-53 |cRe| of y (two 64-bit
//         roundings, two double ones);
//   imaginary: y = 2 zRe zIm + cIm rounds once; x lies within 2^-52.9 |y|.
// f = float(y) is the step's float when y's side of f holds no rounding
// midpoint within the bound: with b the power of two at the bottom of y's
// binade, the half float step on y's side of f is h = b 2^-24 (at a power of
// two f above y, y sits in the binade below, whose h it is), and the test is
//   real: |y - f| + 16 E' < h, with 16 E' = 2^-48 |t| + 2^-49 |cRe| >= 16 E,
//   imaginary: |y - f| < b (2^-24 - 2^-48), the bound taken as b 2^-48,
// each computed in double. y - f is exact; b 2^-24 and b (2^-24 - 2^-48) are
// exact for every normal y; a rounded sum below h means the exact one is
// (h is a double). Then x stays short of the midpoint on y's side, and the
// midpoint on the other side lies at least h/2 from y, where E < h/16: x
// rounds to f, and the next step is taken from f at once.
// A gap equal to the bound is as safe, so a test of <= counts the same as <
// (no probe tells them apart): in the real test a rounded sum of h means an
// exact one below h + 2^-53 h, and x lies within E' of y, so x stays at least
// 15 E' - 2^-53 (h + 16 E') > 0 short of the midpoint (16 E' >= 2^-49 b); in
// the imaginary one x lies within 2^-51.9 b of y, inside the margin b 2^-48.
// Where y = 0 the half step is floored at 2^-1022: a bound of that size
// means t = cRe = 0 (float products and floats are multiples of 2^-298), and
// y = 0 is exact then; float subnormals have a wider half step than b 2^-24,
// which only makes the test stricter; NaN fails it. Otherwise exact_step
// makes the step: on real views a few steps in a million.
//   escape: s = zRe^2 + zIm^2 in double is within one double of the stored
//         modulus (one rounding against two), so s > threshold escapes and
//         s below the double under threshold does not; the two doubles
//         between are decided by exact_modulus.
// The SIMD kernels interleave three groups of lanes to hide the latency of
// the dependent chain; a group refills a lane in its registers as soon as
// its sample ends, and leaves its registers only for the exact routines.
// The AVX2 kernel fuses the multiply-adds (exact products: one rounding
// either way) and needs FMA as well.
//
// What bounds each (one thread, heavy view, this machine): a step of a
// group of 4 lanes is about 35 vector operations, and throughput, not
// latency, sets the pace (2 groups run nearly as fast as 3; 4 spill
// registers): about 1 ns a step per lane for AVX2. Samples ending (one every
// hundred steps or so a lane) cost a quarter more. The portable kernel is the
// same code one lane wide, at about 4.5 ns a step.
#pragma once

#include <cstdint>

enum class Kernel { Portable, Sse2, Avx2, Avx512, Neon };
// Every kernel, in order of speed on the machines that have them, for the
// tests and benchmarks to table over (kernel_available says which run here).
constexpr Kernel KERNELS[] = {Kernel::Portable, Kernel::Sse2, Kernel::Avx2, Kernel::Avx512,
                              Kernel::Neon};

// The fastest kernel this processor runs.
Kernel kernel_best();
bool kernel_available(Kernel kernel);
// "portable", "sse2", "avx2", "avx512", "neon".
const char* kernel_name(Kernel kernel);
// The kernel of that name; false for a name of none.
bool kernel_from_name(const char* name, Kernel& kernel);
// The drawing's kernel when none is set: the one EGABROT_KERNEL names when
// this processor runs it (tests and benchmarks force each kernel so), else
// kernel_best(). Which kernel runs changes nothing but the speed.
Kernel kernel_default();

// The samples' z starts at 0, as the drawing's do; the tests may give each
// its own start (startRe, startIm), to probe a step from any z.
void kernel_escape_counts(Kernel kernel, const float* re, const float* im, int size,
                          int16_t iterations, double threshold, int16_t* counts,
                          const float* startRe = nullptr, const float* startIm = nullptr);

void kernel_portable(const float* re, const float* im, int size, int16_t iterations,
                     double threshold, int16_t* counts, const float* startRe = nullptr,
                     const float* startIm = nullptr);
// The SSE2 kernel runs on every x86-64 processor and in wasm with SIMD,
// which Chromium, Firefox and Safari 16.4 and later all have; a wasm module
// cannot ask at run time, so there it is chosen when the page is built.
#if defined(__x86_64__) || defined(__wasm_simd128__)
#define EGABROT_KERNEL_SSE2 1
#else
#define EGABROT_KERNEL_SSE2 0
#endif
#if EGABROT_KERNEL_SSE2
void kernel_sse2(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe = nullptr, const float* startIm = nullptr);
#endif
// The NEON kernel runs on every 64-bit ARM processor.
#if defined(__aarch64__)
#define EGABROT_KERNEL_NEON 1
#else
#define EGABROT_KERNEL_NEON 0
#endif
#if EGABROT_KERNEL_NEON
void kernel_neon(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe = nullptr, const float* startIm = nullptr);
#endif
#if defined(__x86_64__)
void kernel_avx2(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts, const float* startRe = nullptr, const float* startIm = nullptr);
// AVX-512 foundation instructions, eight lanes a group, tests into masks.
void kernel_avx512(const float* re, const float* im, int size, int16_t iterations, double threshold,
                   int16_t* counts, const float* startRe = nullptr, const float* startIm = nullptr);
#endif
