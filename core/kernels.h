// Escape-count kernels: the drawing's iteration over a batch of samples.
//
// Each kernel sets counts[n] to the escape count of the sample (re[n], im[n])
// for n < size: the number k of the step after which the squared modulus,
// as the drawing stores it, reached threshold (escape_threshold of the escape
// bound), from 1 to iterations, or iterations when no step did (also when
// iterations < 1). Every step is the exact one of exact_step, so all kernels
// give the same counts on every machine.
//
// A step is first made in double: the products are exact, and
//   real: t = zRe^2 - zIm^2, y = t + cRe; the extended result lies within
//         2^-52 |t| + 2^-53 |cRe| of y (two 64-bit roundings, two double
//         ones), so y -/+ E with E = (2|t| + |cRe|) 2^-50 brackets it even
//         after the roundings of y -/+ E themselves;
//   imaginary: y = 2 zRe zIm + cIm is within 2^-52.9 |y| of the extended
//         result, so y -/+ |y| 2^-50 brackets it;
// and the step is taken when both ends of each bracket round to the same
// float, bit for bit. Otherwise exact_step makes it. On real views that
// fallback runs for at most a few steps in ten thousand.
//   escape: s = zRe^2 + zIm^2 in double is within one double of the stored
//         modulus (one rounding against two), so s > threshold escapes and
//         s below the double under threshold does not; the two doubles
//         between are decided by exact_modulus.
// The SIMD kernels interleave three groups of lanes to hide the latency of
// the dependent chain; a group refills a lane as soon as its sample ends.
#pragma once

#include <cstdint>

enum class Kernel { Portable, Sse2, Avx2 };

// The fastest kernel this processor runs.
Kernel kernel_best();
bool kernel_available(Kernel kernel);
const char* kernel_name(Kernel kernel);

void kernel_escape_counts(Kernel kernel, const float* re, const float* im, int size,
                          int16_t iterations, double threshold, int16_t* counts);

void kernel_portable(const float* re, const float* im, int size, int16_t iterations,
                     double threshold, int16_t* counts);
#if defined(__x86_64__)
void kernel_sse2(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts);
void kernel_avx2(const float* re, const float* im, int size, int16_t iterations, double threshold,
                 int16_t* counts);
#endif
