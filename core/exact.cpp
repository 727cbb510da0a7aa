// SPDX-License-Identifier: MIT
#include "core/exact.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "core/wide.h"

// An extended value held exactly: (-1)^neg * m * 2^e. A non-zero m is
// normalised (bit 63 set), so m is the 64-bit mantissa of the extended type;
// m == 0 is a zero of the given sign. The exponent is an int: no value of the
// drawing comes near the limits of either. Wide (wide.h) holds the 128-bit
// intermediates.
namespace {
struct Ext {
    uint64_t m;
    int e;
    bool neg;
};
} // namespace

static Ext normalise(uint64_t m, int e, bool neg) {
    if (m == 0) return {0, 0, neg};
    const int shift = std::countl_zero(m);
    return {m << shift, e - shift, neg};
}

static Ext from_double(double d) {
    if (d == 0) return {0, 0, std::signbit(d)};
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(d), &exponent); // in [0.5, 1)
    // Scaling by 2^64 keeps the 53 bits and makes an integer below 2^64.
    return {static_cast<uint64_t>(std::ldexp(fraction, 64)), exponent - 64, d < 0};
}

static Ext negated(Ext x) {
    x.neg = !x.neg;
    return x;
}

static int bit_length(Wide s) {
    const auto high = static_cast<uint64_t>(s >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<uint64_t>(s));
}

// s * 2^e rounded to a 64-bit mantissa, nearest, ties to even. Callers that
// dropped bits below s have set its lowest bit (a sticky bit); they leave at
// least two bits between it and the rounding point, so the sticky bit turns a
// value that lay strictly between two of s's integers into one that does too,
// and never lands on a tie.
static Ext round_to_64(Wide s, int e, bool neg) {
    const int length = bit_length(s);
    if (length <= 64) return normalise(static_cast<uint64_t>(s), e, neg);
    int shift = length - 64;
    auto kept = static_cast<uint64_t>(s >> shift);
    const Wide rest = s & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
        if (kept == 0) { // carried out of the top: 2^64
            kept = uint64_t{1} << 63;
            ++shift;
        }
    }
    return {kept, e + shift, neg};
}

// x + y rounded to 64 bits. The smaller operand is aligned under the larger
// one with 62 spare bits below the larger's mantissa; anything shifted out of
// those becomes the sticky bit. Bits are only lost when the exponents differ
// by more than 62, and then the sum loses at most one leading bit, so the
// sticky bit stays far below the rounding point.
static Ext add(Ext x, Ext y) {
    if (x.m == 0 && y.m == 0) return {0, 0, x.neg && y.neg};
    if (x.m == 0) return y;
    if (y.m == 0) return x;
    if (y.e > x.e) std::swap(x, y);
    const int gap = x.e - y.e;
    const Wide big = Wide{x.m} << 62;
    Wide small = Wide{y.m} << 62;
    if (gap >= 126) {
        small = 1;
    } else if (gap > 0) {
        const bool lost = (small & ((Wide{1} << gap) - 1)) != 0;
        small >>= gap;
        if (lost) small |= 1;
    }
    Wide sum;
    bool neg = x.neg;
    if (x.neg == y.neg) {
        sum = big + small;
    } else if (big >= small) {
        sum = big - small;
    } else {
        sum = small - big;
        neg = y.neg;
    }
    if (sum == 0) return {0, 0, false}; // an exact cancellation gives +0
    return round_to_64(sum, x.e - 62, neg);
}

static Ext multiply(Ext x, Ext y) {
    const bool neg = x.neg != y.neg;
    if (x.m == 0 || y.m == 0) return {0, 0, neg};
    return round_to_64(Wide{x.m} * y.m, x.e + y.e, neg);
}

// x / count rounded to 64 bits. The quotient of the mantissa shifted up by 64
// has at least 112 bits; a remainder becomes its sticky bit.
static Ext divide(Ext x, int count) {
    const bool neg = x.neg != (count < 0);
    if (x.m == 0) return {0, 0, neg};
    const uint64_t divisor =
        count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    const Wide numerator = Wide{x.m} << 64;
    Wide quotient = numerator / divisor;
    if (numerator % divisor != 0) quotient |= 1;
    return round_to_64(quotient, x.e - 64, neg);
}

// x rounded to a binary format of `bits` mantissa bits whose smallest step is
// 2^minStep (its subnormals), nearest, ties to even. The rounded mantissa fits
// the format, so ldexp scales it exactly, or overflows to infinity exactly
// where the format does.
static double round_to(Ext x, int bits, int minStep) {
    if (x.m == 0) return x.neg ? -0.0 : 0.0;
    const int step = std::max(x.e + 64 - bits, minStep);
    const int shift = step - x.e; // at least 64 - bits
    uint64_t kept = 0;
    if (shift <= 64) {
        const Wide m = x.m;
        kept = static_cast<uint64_t>(m >> shift);
        const Wide rest = m & ((Wide{1} << shift) - 1);
        const Wide half = Wide{1} << (shift - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    } // else below half the smallest step: rounds to zero
    const double magnitude = std::ldexp(static_cast<double>(kept), step);
    return x.neg ? -magnitude : magnitude;
}

static float to_float(Ext x) {
    // The double holds the rounded float exactly (or an infinity beyond
    // FLT_MAX's rounding range), so the conversion is exact.
    return static_cast<float>(round_to(x, FLT_MANT_DIG, FLT_MIN_EXP - FLT_MANT_DIG));
}

static double to_double(Ext x) {
    return round_to(x, DBL_MANT_DIG, DBL_MIN_EXP - DBL_MANT_DIG);
}

static bool finite(double a, double b, double c) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

void exact_step(float& zRe, float& zIm, float cRe, float cIm) {
    // from_double takes finite values only: a NaN or an infinity has no
    // integer mantissa.
    const bool zFinite = std::isfinite(zRe) && std::isfinite(zIm);
    const Ext re = zFinite ? from_double(zRe) : Ext{};
    const Ext im = zFinite ? from_double(zIm) : Ext{};
    float newRe, newIm;
    if (finite(zRe, zIm, cRe))
        newRe = to_float(add(add(multiply(re, re), negated(multiply(im, im))), from_double(cRe)));
    else
        newRe = static_cast<float>(double{zRe} * zRe - double{zIm} * zIm + cRe);
    if (finite(zRe, zIm, cIm)) {
        Ext twice = multiply(re, im);
        ++twice.e;
        newIm = to_float(add(twice, from_double(cIm)));
    } else {
        newIm = static_cast<float>(double{zRe} * zIm * 2.0 + cIm);
    }
    zRe = newRe;
    zIm = newIm;
}

double exact_modulus(float zRe, float zIm) {
    if (!std::isfinite(zRe) || !std::isfinite(zIm)) return double{zRe} * zRe + double{zIm} * zIm;
    const Ext re = from_double(zRe);
    const Ext im = from_double(zIm);
    return to_double(add(multiply(re, re), multiply(im, im)));
}

float exact_sum_float_slow(double product, float base) {
    if (!std::isfinite(product) || !std::isfinite(base)) return static_cast<float>(product + base);
    return to_float(add(from_double(product), from_double(base)));
}

double escape_threshold(float bound) {
    const double b = bound;
    if (std::isnan(b)) return b;
    if (b <= 0) return 0.0;
    if (std::isinf(b)) return b;
    // The double square root of m is b or more exactly when the root is at
    // least the midpoint between b and the double below it, b - h (a tie
    // goes to b, whose last bit is 0: a float has 24 bits), that is when
    // m >= (b - h)^2 = b^2 - 2bh + h^2. With 2^e <= b < 2^(e+1), every double
    // near b^2, b^2 itself and 2bh are multiples of 2^(2e-75), and h^2 is
    // smaller than that, so the test is m - b^2 + 2bh > 0. Both sums are
    // exact (m - b^2 is a few of m's steps), so no evaluation method, x87's
    // extended registers included, can change them; and no square root is
    // taken, which x87 would leave unrounded.
    const int e = std::ilogb(b);
    const bool powerOfTwo = b == std::ldexp(1.0, e);
    const double h = std::ldexp(1.0, e - (powerOfTwo ? 54 : 53));
    const double square = b * b, twice = 2 * b * h;
    double threshold = square;
    for (;;) {
        const double below = std::nextafter(threshold, 0.0);
        if (!(below - square + twice > 0)) return threshold;
        threshold = below;
    }
}

double exact_below(double threshold) {
    return std::nextafter(threshold, -INFINITY);
}

static Ext span(double hi, double lo, int count) {
    return divide(add(from_double(hi), negated(from_double(lo))), count);
}

float exact_plane_step(double hi, double lo, int count) {
    if (!std::isfinite(hi) || !std::isfinite(lo)) return static_cast<float>((hi - lo) / count);
    return to_float(span(hi, lo, count));
}

double exact_span_step(double hi, double lo, int count) {
    if (!std::isfinite(hi) || !std::isfinite(lo)) return (hi - lo) / count;
    return to_double(span(hi, lo, count));
}

// With a non-finite operand the result is decided by it alone, provided that
// a product of finite operands stays finite, as it does in the extended
// range; a double product that overflowed is held at the largest double.
static double finite_product(double x, double y) {
    const double product = x * y;
    if (std::isfinite(x) && std::isfinite(y) && !std::isfinite(product))
        return std::copysign(DBL_MAX, product);
    return product;
}

double exact_sub_product(double a, double s, double k) {
    if (!finite(a, s, k)) return a - finite_product(s, k);
    return to_double(add(from_double(a), negated(multiply(from_double(s), from_double(k)))));
}

double exact_product_add(double p, double s, double o) {
    if (!finite(p, s, o)) return finite_product(p, s) + o;
    return to_double(add(multiply(from_double(p), from_double(s)), from_double(o)));
}
