// SPDX-License-Identifier: MIT
// Exact emulation of the drawing's extended-precision arithmetic.
//
// The picture is defined by x87 extended evaluation: every expression is
// computed from its float or double operands with a 64-bit mantissa, each
// operation rounded to nearest-even at 64 bits, and the result rounded once
// more when it is stored into its float or double. These routines give the
// same bits from double, float and integer operations alone, on any machine
// with IEEE doubles (x86-64, ARM64, wasm).
//
// The products of the drawing are exact in double (24 x 24 bits, 24 x 15
// bits), so what must be emulated is the 64-bit rounding of sums and
// quotients followed by the rounding to the stored width: a double rounding
// that plain double arithmetic gets wrong near ties. The inline routines try
// the double result first and accept it when both ends of an interval that
// surely holds the extended result round to the same stored value; otherwise
// they fall back to the exact routines, which work on integer mantissas with
// 128-bit intermediates. Non-finite operands take the double result, which
// then equals the extended one: no finite extended intermediate overflows.
#pragma once

#include <cstdint>
#include <cstring>

// float(e(e(zRe*zRe - zIm*zIm) + cRe)) and float(e(zRe*zIm*2 + cIm)), where
// e() is the 64-bit rounding: one step of z <- z^2 + c, exactly.
void exact_step(float& zRe, float& zIm, float cRe, float cIm);

// double(e(zRe*zRe + zIm*zIm)): the squared modulus as the drawing stores it.
double exact_modulus(float zRe, float zIm);

// float(e(product + base)) for a product that is exact in double; the slow
// half of exact_sum_float.
float exact_sum_float_slow(double product, float base);

// The smallest double m with sqrt(m) >= bound: sqrt is monotonic, so the
// escape test sqrt(m) >= bound is exactly m >= threshold, without a square
// root. bound * bound is exact (24-bit mantissa squared fits a double), and
// at most a few doubles below it can still have a square root that rounds up
// to bound. A bound <= 0 gives 0 (every m escapes), NaN gives NaN (none does).
double escape_threshold(float bound);

// The double next below threshold (towards minus infinity): with it the
// kernels tell a sure escape test from one that needs exact_modulus.
double exact_below(double threshold);

// float(e(e(hi - lo) / count)): the plane distance between two samples.
// count must not be 0.
float exact_plane_step(double hi, double lo, int count);

// double(e(e(hi - lo) / count)).
double exact_span_step(double hi, double lo, int count);
// double(e(a - e(s * k))).
double exact_sub_product(double a, double s, double k);
// double(e(e(p * s) + o)).
double exact_product_add(double p, double s, double o);

inline uint32_t exact_float_bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// float(e(product + base)) for a product exact in double (j * planeStep,
// zRe * zIm * 2). The double sum y lies within 2^-52.9 |y| of the extended
// sum, so y(1 - 2^-50) and y(1 + 2^-50), even after their own roundings,
// bracket it; when both ends round to one float (bit for bit, so that zeros
// of both signs are told apart), that float is the answer.
inline float exact_sum_float(double product, float base) {
    const double y = product + base;
    const double e = (y < 0 ? -y : y) * 0x1p-50;
    const float low = static_cast<float>(y - e);
    const float high = static_cast<float>(y + e);
    if (exact_float_bits(low) == exact_float_bits(high)) return low;
    return exact_sum_float_slow(product, base);
}
