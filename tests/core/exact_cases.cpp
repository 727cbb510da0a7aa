// SPDX-License-Identifier: MIT
#include "tests/core/exact_cases.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#if defined(__i386__) && defined(__GLIBC__)
#include <fpu_control.h>
#endif

#include "core/exact.h"
#include "core/wide.h"

namespace {

using Ext = long double;

// Copies the bytes, so the bits survive exactly, and it works both ways: a float to the uint32_t
// that gets hashed or printed, and a stored uint32_t back to its float. The two types must have
// the same size.
template <class To, class From> To bits_of(From value) {
    To bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Takes the remainder of a raw engine draw instead of using a standard distribution, whose results
// may differ between library implementations. Uses exactly one draw; n must be positive.
int below(std::mt19937_64& rng, int n) {
    return static_cast<int>(rng() % static_cast<uint64_t>(n));
}
// Both ends are included: between(rng, -3, 3) asks below for 0 to 6 and shifts it to -3 to 3.
// Needs lo <= hi, and uses one draw.
int between(std::mt19937_64& rng, int lo, int hi) {
    return lo + below(rng, hi - lo + 1);
}

// A float of binade [2^exp, 2^(exp+1)) whose mantissa has `bits` significant
// bits (the rest zero), of random sign; below the normal range it is rounded
// into the subnormals.
float random_float(std::mt19937_64& rng, int exp, int bits) {
    // Bit 23 is forced on, so the integer lies in [2^23, 2^24) and scaling by 2^(exp - 23) puts it
    // in the wanted binade.
    uint32_t mantissa = (1u << 23) | static_cast<uint32_t>(rng() & 0x7fffff);
    // Clears the low 24 - bits bits: with bits = 1 only bit 23 remains and the magnitude is the
    // power of two 2^exp.
    if (bits < 24) mantissa &= ~((1u << (24 - bits)) - 1);
    const float magnitude = std::ldexp(static_cast<float>(mantissa), exp - 23);
    return (rng() & 1) != 0 ? -magnitude : magnitude;
}
// The exponent is drawn in a statement of its own, before the bit count, so the order of the draws
// does not depend on how a compiler orders function arguments.
float random_in(std::mt19937_64& rng, int expLo, int expHi) {
    const int exp = between(rng, expLo, expHi);
    return random_float(rng, exp, between(rng, 1, 24));
}
// +1 or -1.
int random_sign(std::mt19937_64& rng) {
    return (rng() & 1) != 0 ? 1 : -1;
}
// Moves k floats up for positive k and down for negative k. The direction is by value, not
// magnitude: a positive k brings a negative f closer to zero. At most one of the loops runs, and k
// = 0 returns f unchanged.
float ulps_away(float f, int k) {
    for (; k > 0; --k)
        f = std::nextafter(f, INFINITY);
    for (; k < 0; ++k)
        f = std::nextafter(f, -INFINITY);
    return f;
}
// Zero has no exponent, and ilogb returns an extreme value for it that would ruin the exponent
// arithmetic of the callers, so it counts as binade 0.
int binade(float f) {
    return f == 0 ? 0 : std::ilogb(f);
}

// The escape bound used by the threshold cases, the view counts and the step hashes. Changing it
// makes the stored hashes stale.
constexpr float BOUND = 1.0e15f;

} // namespace

#if defined(__i386__) && defined(__GLIBC__) && FLT_EVAL_METHOD == 2
// Clears both precision control bits, then sets the pattern for 53 bits. The rounding mode and the
// exception masks keep their values, and the whole old word is saved for the destructor.
DoubleRounding::DoubleRounding() {
    fpu_control_t control;
    _FPU_GETCW(control);
    saved_ = control;
    control = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED) | _FPU_DOUBLE);
    _FPU_SETCW(control);
}
// Puts back the whole saved word, so nested objects unwind correctly, but any other change made to
// the control word during the lifetime is undone as well.
DoubleRounding::~DoubleRounding() {
    fpu_control_t control = saved_;
    _FPU_SETCW(control);
}
#else
DoubleRounding::DoubleRounding() = default;
DoubleRounding::~DoubleRounding() = default;
#endif

// Compares the computed root directly when it is clearly off the bound, and settles the narrow
// band around it in integers. A NaN modulus fails every comparison and does not escape; an
// infinite one escapes a finite bound.
bool reference_escapes(double modulus, float bound) {
    const double b = bound;
    const double root = std::sqrt(modulus); // within 2^-53 of the true root, in any precision
    // The band of 2^-40 either side is far wider than the root's error of 2^-53, so outside it the
    // plain comparison cannot go wrong. The positive and finite checks also ensure that frexp
    // below gets values it can split.
    const bool nearTie = b > 0 && std::isfinite(b) && modulus > 0 && std::isfinite(modulus) &&
                         root > b * (1 - 0x1p-40) && root < b * (1 + 0x1p-40);
    if (!nearTie) return root >= b;
    // The root rounds to b or above exactly when it is at least the midpoint
    // between b and the double below it (a tie goes to b, whose last bit is
    // 0), that is when modulus >= midpoint^2. Both sides as integers times
    // powers of two: b = B 2^q and modulus = M 2^p with 53-bit B and M, the
    // midpoint N 2^s with N below 2^55.
    int bExp = 0, mExp = 0;
    // frexp gives a fraction in [0.5, 1), so scaling by 2^53 yields an integer in [2^52, 2^53)
    // without rounding. The exponents drop by 53 to make up for it.
    const auto B = static_cast<uint64_t>(std::ldexp(std::frexp(b, &bExp), 53));
    const auto M = static_cast<uint64_t>(std::ldexp(std::frexp(modulus, &mExp), 53));
    const int q = bExp - 53, p = mExp - 53;
    // Below a power of two the doubles lie twice as close, so the midpoint is a quarter step under
    // b instead of half a step. For b = 1, B is 2^52 and q is -52, giving N = 2^54 - 1 and s =
    // -54: the midpoint 1 - 2^-54.
    const bool powerOfTwo = B == uint64_t{1} << 52;
    const uint64_t N = powerOfTwo ? 4 * B - 1 : 2 * B - 1;
    const int s = powerOfTwo ? q - 2 : q - 1;
    // Near a tie M 2^(p - 2s) is about N^2 (106 to 110 bits), so the shift is
    // 53 to 58 and the left side stays within 128 bits.
    const int shift = p - 2 * s;
    // Dividing both sides of M 2^p >= N^2 2^(2s) by 2^(2s) leaves a pure integer comparison.
    // Equality is the tie, which rounds to b and so counts as an escape.
    return (Wide{M} << shift) >= Wide{N} * N;
}

// Takes the low `bytes` bytes of bits, at most 8, since a longer shift would be undefined. The
// unsigned product wraps modulo 2^64 as the hash intends.
uint64_t hash_bits(uint64_t hash, uint64_t bits, int bytes) {
    for (int n = 0; n < bytes; ++n) {
        hash ^= bits >> (8 * n) & 0xff;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Any NaN hashes as one: its sign and payload differ by machine, and no NaN
// ever escapes.
static uint64_t hash_float(uint64_t hash, float f) {
    // Values other than NaN go in by their bits, so +0 and -0 hash differently and a wrong sign of
    // zero shows up.
    return hash_bits(hash, std::isnan(f) ? 0x7fc00000u : bits_of<uint32_t>(f), 4);
}
static uint64_t hash_double(uint64_t hash, double d) {
    return hash_bits(hash, std::isnan(d) ? 0x7ff8000000000000ull : bits_of<uint64_t>(d), 8);
}

// Adds 17 bytes a step: re, im, modulus, then one byte for the escape decision. The stored hashes
// depend on this order.
uint64_t hash_step(uint64_t hash, const StepResult& r, bool escapes) {
    hash = hash_float(hash_float(hash, r.re), r.im);
    return hash_bits(hash_double(hash, r.modulus), escapes ? 1 : 0, 1);
}

// The two floats go first, then the six doubles in the order they are computed. The stored window
// hashes depend on it.
uint64_t hash_window(uint64_t hash, const WindowResult& r) {
    hash = hash_float(hash_float(hash, r.planeStep), r.sample);
    for (double d : {r.sx, r.ox, r.re, r.sy, r.oy, r.im})
        hash = hash_double(hash, d);
    return hash;
}

// The names follow the case order of step_case_in_double. The index is not checked, so family must
// be below STEP_FAMILIES; a family added without a name would leave a null pointer here.
const char* step_family_name(int family) {
    static const char* const names[STEP_FAMILIES] = {
        "random",       "cancelling real part", "real part by a float midpoint",
        "few-bit ties", "imaginary ties",       "float subnormals",
        "signed zeros", "escape threshold",     "modulus ties"};
    return names[family];
}

// Builds one case from the next draws of rng. The number and order of draws are part of the stored
// data: one draw more or less in a family shifts all its later cases and invalidates its hashes.
[[gnu::noinline]] static StepCase step_case_in_double(int family, std::mt19937_64& rng) {
    StepCase s{};
    switch (family) {
    case 0:
        // A braced list is evaluated left to right, so the draws reach zRe, zIm, cRe and cIm in
        // that order with every compiler. Function arguments would give no such promise.
        s = {random_in(rng, -40, 25), random_in(rng, -40, 25), random_in(rng, -40, 4),
             random_in(rng, -40, 4)};
        break;
    case 1: { // zRe^2 - zIm^2 loses most of its bits, cRe far below or near
        s.zRe = random_in(rng, -30, 20);
        // Up to 3 floats apart, the squares nearly cancel: zRe = 1 and zIm = 1 + 2^-23 leave
        // -2^-22 - 2^-46. cRe, 20 to 70 binades below the square, then falls above or below that
        // remainder.
        s.zIm = ulps_away(s.zRe, between(rng, -3, 3));
        if ((rng() & 1) != 0) s.zIm = -s.zIm;
        const int e = 2 * binade(s.zRe);
        s.cRe = random_in(rng, e - 70, e - 20);
        s.cIm = random_in(rng, -40, 4);
        break;
    }
    case 2: { // zRe^2 - zIm^2 + cRe next to a float midpoint, off by 2^-50 to 2^-80 of it
        s.cRe = random_float(rng, between(rng, -8, 8), 24);
        const double ulp = std::ldexp(1.0, binade(s.cRe) - 23);
        // 0.5, 1.5, 2.5 or 3.5 float steps: added to cRe, each ends halfway between two
        // neighbouring floats as long as the sum stays in cRe's binade.
        const double halfSteps = below(rng, 4) + 0.5;
        const double half = halfSteps * ulp * random_sign(rng);
        const double offsetSize = std::ldexp(std::fabs(s.cRe), -between(rng, 50, 80));
        const double offset = offsetSize * random_sign(rng);
        // The larger square takes the half step; the smaller one, a float's
        // square root of what is left, cancels all but the offset.
        float big = rounded(static_cast<float>(std::sqrt(std::fabs(half))));
        const double sign = half > 0 ? 1 : -1;
        // The rounded root may fall short, so big is raised until its square exceeds |half| + sign
        // * offset. That keeps rest positive for the square root below. The square of a float is
        // exact in a double.
        while (double{big} * big - std::fabs(half) - sign * offset <= 0)
            big = std::nextafter(big, INFINITY);
        const double rest = (double{big} * big - std::fabs(half)) - sign * offset;
        const float root = rounded(static_cast<float>(std::sqrt(rest)));
        // One float either way varies how far the sum ends from the midpoint.
        const float small = ulps_away(root, between(rng, -1, 1));
        // The larger square goes to the real part for a positive half and to the imaginary part
        // for a negative one, so zRe^2 - zIm^2 takes the sign of half. The sign flips after it do
        // not alter the squares.
        s.zRe = half > 0 ? big : small;
        s.zIm = half > 0 ? small : big;
        if ((rng() & 1) != 0) s.zRe = -s.zRe;
        if ((rng() & 1) != 0) s.zIm = -s.zIm;
        s.cIm = random_in(rng, -8, 8);
        break;
    }
    case 3: { // few-bit operands: sums exactly on float midpoints and 64-bit ones
        const int cExp = between(rng, -8, 8);
        s.cRe = random_float(rng, cExp, between(rng, 1, 24));
        // The gap is how many binades zRe^2 lies below cRe: 20 to 30 reaches the end of a float's
        // mantissa, 58 to 70 that of a 64-bit one. With cRe = 1 and gap 24, e is -12, and zRe =
        // 2^-12 adds 2^-24, exactly half a float step.
        const int gap = (rng() & 1) != 0 ? between(rng, 58, 70) : between(rng, 20, 30);
        const int e = (binade(s.cRe) - gap) / 2;
        s.zRe = random_float(rng, e, between(rng, 1, 12));
        if ((rng() & 1) != 0) {
            s.zIm = 0.0f;
        } else {
            // At least one binade below zRe, so zIm^2 takes only a part off zRe^2 and can move the
            // sum just off a tie.
            const int imExp = e - 1 - below(rng, 40);
            s.zIm = random_float(rng, imExp, between(rng, 1, 8));
        }
        s.cIm = random_in(rng, -8, 8);
        break;
    }
    case 4: { // 2 zRe zIm = (2^46 - d^2) 2^-47 of cIm's float step: half a step
        // less 2^-54 to 2^-71 of cIm, next to the midpoint on either side
        s.cIm = random_float(rng, between(rng, -8, 8), 24);
        const int d = between(rng, 1, 600);
        const int unit = binade(s.cIm) - 23 - 47;
        // Moves a power of two from one factor to the other. It cancels in the product, so the
        // distance to the midpoint stays the same while the operands' sizes vary.
        const int split = between(rng, -30, 30);
        // (2^23 + d)(2^23 - d) = 2^46 - d^2, and both factors fit a float's mantissa exactly. For
        // d = 1 the doubled product falls short of half a step of cIm by 2^-47 of that step.
        s.zRe = std::ldexp(static_cast<float>((1 << 23) + d), split);
        s.zIm = std::ldexp(static_cast<float>((1 << 23) - d), unit - 1 - split);
        if ((rng() & 1) != 0) s.zRe = -s.zRe;
        if ((rng() & 1) != 0) s.zIm = -s.zIm;
        s.cRe = random_in(rng, -8, 8);
        break;
    }
    case 5: // results among the float subnormals
        // The exponents run from the smallest subnormal, 2^-149, to a little above the smallest
        // normal, 2^-126, so results fall on both sides of that border.
        s.cRe = random_in(rng, -149, -118);
        s.cIm = random_in(rng, -149, -118);
        s.zRe = random_in(rng, -80, -55);
        // Half of the cases make the squares nearly cancel; the others draw zIm independently.
        s.zIm = (rng() & 1) != 0 ? ulps_away(s.zRe, between(rng, -2, 2)) : random_in(rng, -80, -55);
        break;
    case 6: { // zeros of both signs and the smallest values
        // 2^-75 squares to 2^-150, exactly half the smallest subnormal, so it makes ties at the
        // very bottom of the float range.
        static const float values[] = {0.0f,     -0.0f, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN,
                                       -FLT_MIN, 1.0f,  -1.0f,        0x1p-75f,      -0x1p-75f};
        constexpr int n = sizeof values / sizeof values[0];
        s = {values[below(rng, n)], values[below(rng, n)], values[below(rng, n)],
             values[below(rng, n)]};
        break;
    }
    case 7: { // from z = 0 the step gives c: its modulus around the bound's square
        const double b = BOUND;
        // One case in four puts cRe within 2 floats of the bound. cIm stays below 2^21, so its
        // square is under 2^42, less than half the modulus's double step of 2^47 there.
        if ((rng() & 3) == 0) {
            s.cRe = ulps_away(BOUND, between(rng, -2, 2));
            s.cIm = random_in(rng, -10, 20);
        } else {
            // The top 53 bits of the draw make a fraction in [0, 1), so cRe cannot exceed the
            // bound and the square root for im never gets a negative argument.
            const double u = static_cast<double>(rng() >> 11) * 0x1p-53;
            s.cRe = rounded(static_cast<float>(b * u));
            const float im = rounded(static_cast<float>(std::sqrt(b * b - double{s.cRe} * s.cRe)));
            s.cIm = ulps_away(im, between(rng, -2, 2));
        }
        if ((rng() & 1) != 0) s.cRe = -s.cRe;
        break;
    }
    case 8: { // from z = 0 the step gives c: cIm^2 is half a double step of cRe^2,
        // give or take 2^-1 to 2^-22 of that step
        const int cExp = between(rng, -20, 20);
        s.cRe = random_float(rng, cExp, between(rng, 1, 24));
        const double ulp = std::ldexp(1.0, 2 * binade(s.cRe) - 52);
        // The part is at most one half, so 0.5 + part is never negative; at exactly -0.5 cIm
        // becomes zero. With cRe = 1 the double step is 2^-52, and cIm^2 lands near 2^-53, next to
        // the midpoint above 1.
        const double unsignedPart = std::ldexp(1.0, -between(rng, 1, 22));
        const double part = unsignedPart * random_sign(rng);
        s.cIm = static_cast<float>(std::sqrt((0.5 + part) * ulp));
        if ((rng() & 1) != 0) s.cIm = -s.cIm;
        break;
    }
    default:
        break;
    }
    return s;
}

const char* probe_family_name(int family) {
    static const char* const names[PROBE_FAMILIES] = {"64-bit ties of c^2 + c", "imaginary ties",
                                                      "cancellation"};
    return names[family];
}

// Returns c as z too, so stepping the case computes c^2 + c, the second step of an orbit that
// starts at 0. The draw order is fixed by the stored hashes, as for the step families.
[[gnu::noinline]] static StepCase probe_case_in_double(int family, std::mt19937_64& rng) {
    float re = 0, im = 0;
    switch (family) {
    case 0: { // cIm^2 lands below the 64-bit step of cRe^2
        const int reExp = between(rng, -3, 0);
        re = random_float(rng, reExp, between(rng, 1, 24));
        // With cRe = 1.25 the square 1.5625 has a 64-bit step of 2^-63, and cIm = 2^-32 takes off
        // 2^-64, exactly half of it.
        const int imExp = between(rng, -36, -26);
        im = random_float(rng, imExp, between(rng, 1, 6));
        break;
    }
    case 1: { // 2 cRe cIm = (2^46 - d^2) 2^-47 of cIm's float step, as in step family 4
        const int d = between(rng, 1, 600);
        const int e = between(rng, -3, 0);
        im = std::ldexp(static_cast<float>((1 << 23) + d), e - 23);
        // The scale is fixed because cIm's exponent cancels: re is just under 2^-25, so 2 re im is
        // about 2^-24 of im, half its float step, for every e.
        re = std::ldexp(static_cast<float>((1 << 23) - d), -48);
        if ((rng() & 1) != 0) re = -re;
        if ((rng() & 1) != 0) im = -im;
        break;
    }
    case 2: {
        re = random_float(rng, between(rng, -6, 0), 24);
        const float mirrored = (rng() & 1) != 0 ? re : -re;
        // Within 3 floats of re or of -re, so the squares almost cancel and cRe decides most of
        // the sum.
        im = ulps_away(mirrored, between(rng, -3, 3));
        break;
    }
    default:
        break;
    }
    return {re, im, re, im};
}

// The switch must be a named local: it then lasts through the call, while an unnamed temporary
// would restore the control word before the case is computed. It ends on return, so a reference
// step taken afterwards runs in extended precision.
StepCase step_case(int family, std::mt19937_64& rng) {
    const DoubleRounding inDouble;
    return step_case_in_double(family, rng);
}
StepCase probe_case(int family, std::mt19937_64& rng) {
    const DoubleRounding inDouble;
    return probe_case_in_double(family, rng);
}

// %a prints each float exactly in hexadecimal, so a failing case can be copied back without loss.
std::string describe(const StepCase& s) {
    char text[160];
    std::snprintf(text, sizeof text, "z = %a %+ai, c = %a %+ai", s.zRe, s.zIm, s.cRe, s.cIm);
    return text;
}

// The products of two floats are exact in a 64-bit mantissa; the difference and the sum with cRe
// each round to 64 bits, then the cast rounds to a float. These successive roundings are what is
// being reproduced, so the operations must not be regrouped. The modulus is taken from the already
// rounded re and im.
StepResult reference_step(const StepCase& s) {
    const float re = static_cast<float>(Ext{s.zRe} * s.zRe - Ext{s.zIm} * s.zIm + s.cRe);
    const float im = static_cast<float>(Ext{s.zRe} * s.zIm * 2.0 + s.cIm);
    return {re, im, static_cast<double>(Ext{re} * re + Ext{im} * im)};
}

[[gnu::noinline]] static WindowCase window_case_in_double(std::mt19937_64& rng) {
    WindowCase w{};
    const int widthExp = between(rng, -45, 4);
    const double centreBits = static_cast<double>(static_cast<int64_t>(rng()) >> 11);
    // The signed 53-bit integer converts exactly; the scale then bounds the centre by a power of
    // two between 2^-4 and 2^3.
    const double centre = std::ldexp(centreBits, -52 + between(rng, -4, 3));
    const double width = std::ldexp(static_cast<double>(rng() >> 11), widthExp - 53);
    w.hi = centre + width / 2;
    w.lo = centre - width / 2;
    // One window in eight is turned round, so negative spans and steps are covered too.
    if ((rng() & 7) == 0) std::swap(w.hi, w.lo);
    do {
        // Zero is drawn again because the plane step divides by count. Negative counts are kept.
        w.count = static_cast<int16_t>(rng());
    } while (w.count == 0);
    w.index = between(rng, 1, 32767);
    w.pixel = static_cast<int16_t>(rng());
    return w;
}

WindowCase window_case(std::mt19937_64& rng) {
    const DoubleRounding inDouble;
    return window_case_in_double(rng);
}

// Each result is rounded to its stored type before the next line uses it, while the arithmetic
// inside a line stays extended. With these constants pixel 428 maps to about hi and 28 to about lo
// in re; in im, 22 maps to about hi and 322 to about lo.
WindowResult reference_window(const WindowCase& w) {
    WindowResult r{};
    r.planeStep = static_cast<float>((Ext{w.hi} - w.lo) / w.count);
    r.sample =
        static_cast<float>(static_cast<Ext>(w.index) * r.planeStep + static_cast<float>(w.lo));
    r.sx = static_cast<double>((Ext{w.hi} - Ext{w.lo}) / Ext{400.0});
    r.ox = static_cast<double>(Ext{w.hi} - Ext{r.sx} * Ext{428.0});
    r.re = static_cast<double>(static_cast<Ext>(w.pixel) * Ext{r.sx} + Ext{r.ox});
    r.sy = static_cast<double>((Ext{w.lo} - Ext{w.hi}) / Ext{300.0});
    r.oy = static_cast<double>(Ext{w.hi} - Ext{r.sy} * Ext{22.0});
    r.im = static_cast<double>(static_cast<Ext>(w.pixel) * Ext{r.sy} + Ext{r.oy});
    return r;
}

// The same chain as reference_window, built from the exact routines. Each stage uses this
// function's own earlier results, so a difference in sx also shows in ox and re. The product of
// index and planeStep needs at most 39 bits, so it is exact in a double.
WindowResult exact_window(const WindowCase& w) {
    WindowResult r{};
    r.planeStep = exact_plane_step(w.hi, w.lo, w.count);
    r.sample =
        exact_sum_float(static_cast<double>(w.index) * r.planeStep, static_cast<float>(w.lo));
    r.sx = exact_span_step(w.hi, w.lo, 400);
    r.ox = exact_sub_product(w.hi, r.sx, 428.0);
    r.re = exact_product_add(w.pixel, r.sx, r.ox);
    r.sy = exact_span_step(w.lo, w.hi, 300);
    r.oy = exact_sub_product(w.hi, r.sy, 22.0);
    r.im = exact_product_add(w.pixel, r.sy, r.oy);
    return r;
}

// Compares bits, not values: +0 and -0 differ, and NaNs match only with the same sign and payload,
// unlike in the hashes.
bool same_window(const WindowResult& a, const WindowResult& b) {
    return bits_of<uint32_t>(a.planeStep) == bits_of<uint32_t>(b.planeStep) &&
           bits_of<uint32_t>(a.sample) == bits_of<uint32_t>(b.sample) &&
           bits_of<uint64_t>(a.sx) == bits_of<uint64_t>(b.sx) &&
           bits_of<uint64_t>(a.ox) == bits_of<uint64_t>(b.ox) &&
           bits_of<uint64_t>(a.re) == bits_of<uint64_t>(b.re) &&
           bits_of<uint64_t>(a.sy) == bits_of<uint64_t>(b.sy) &&
           bits_of<uint64_t>(a.oy) == bits_of<uint64_t>(b.oy) &&
           bits_of<uint64_t>(a.im) == bits_of<uint64_t>(b.im);
}

std::string describe(const WindowCase& w) {
    std::ostringstream text;
    text << std::hexfloat << "hi " << w.hi << " lo " << w.lo << " count " << w.count << " index "
         << w.index << " pixel " << w.pixel;
    return text.str();
}

// Deep views lie on the boundary near -0.743644 + 0.131826i, where samples
// take thousands of steps; their grids are small and odd.
static const View VIEWS[] = {
    {"default", {-2.2, 1.2, -1.7, 1.7}, 400, 300, 60},
    {"heavy", {-0.7445, -0.7425, 0.13065, 0.13215}, 400, 300, 1000},
    {"odd grid", {-2.2, 1.2, -1.7, 1.7}, 123, 77, 250},
    {"boundary 1e-3", {-0.7442, -0.7432, 0.1313, 0.13205}, 97, 75, 3000},
    {"boundary 1e-4", {-0.74369, -0.74359, 0.13178, 0.131855}, 61, 47, 8000},
    {"boundary 1e-5", {-0.743649, -0.743639, 0.131822, 0.1318295}, 41, 33, 20000},
    {"boundary 1e-6", {-0.7436444, -0.7436434, 0.1318255, 0.13182625}, 31, 25, 32767},
};

std::span<const View> views() {
    return VIEWS;
}

// Walks the inner samples row by row, leaving out the border, so a view gives (numX - 2)(numY - 2)
// counts: 398 * 298 = 118604 for the default one. The steps and sample points are rounded as in
// reference_window.
std::vector<int16_t> reference_counts(const View& view) {
    const ViewWindow& w = view.window;
    const float baseRe = static_cast<float>(w.xMin), baseIm = static_cast<float>(w.yMin);
    const float stepX = static_cast<float>((Ext{w.xMax} - w.xMin) / view.numX);
    const float stepY = static_cast<float>((Ext{w.yMax} - w.yMin) / view.numY);
    std::vector<int16_t> counts;
    for (int i = 1; i < view.numY - 1; ++i) {
        const float cIm = static_cast<float>(static_cast<Ext>(i) * stepY + baseIm);
        for (int j = 1; j < view.numX - 1; ++j) {
            const float cRe = static_cast<float>(static_cast<Ext>(j) * stepX + baseRe);
            float zRe = 0, zIm = 0;
            // A sample that never escapes keeps the limit, the same count as one that escapes on
            // the last step.
            int16_t count = view.iterations;
            // k is an int so that it can pass a limit of 32767 and end the loop. Counting starts
            // at 1: the first step from z = 0 gives c, and a c beyond the bound counts as 1.
            for (int k = 1; k <= view.iterations; ++k) {
                // Both parts are computed before either is stored, because im still needs the old
                // zRe.
                const float re = static_cast<float>(Ext{zRe} * zRe - Ext{zIm} * zIm + cRe);
                const float im = static_cast<float>(Ext{zRe} * zIm * 2.0 + cIm);
                zRe = re;
                zIm = im;
                if (reference_escapes(static_cast<double>(Ext{zRe} * zRe + Ext{zIm} * zIm),
                                      BOUND)) {
                    count = static_cast<int16_t>(k);
                    break;
                }
            }
            counts.push_back(count);
        }
    }
    return counts;
}

// Collects all sample points first and hands them to the kernel in one call. The loops must visit
// samples in the same order as reference_counts, or the counts and their hashes would not line up.
std::vector<int16_t> kernel_counts(const View& view, Kernel kernel) {
    const ViewWindow& w = view.window;
    const float baseRe = static_cast<float>(w.xMin), baseIm = static_cast<float>(w.yMin);
    const float stepX = exact_plane_step(w.xMax, w.xMin, view.numX);
    const float stepY = exact_plane_step(w.yMax, w.yMin, view.numY);
    std::vector<float> re, im;
    for (int i = 1; i < view.numY - 1; ++i)
        for (int j = 1; j < view.numX - 1; ++j) {
            re.push_back(exact_sum_float(static_cast<double>(j) * stepX, baseRe));
            im.push_back(exact_sum_float(static_cast<double>(i) * stepY, baseIm));
        }
    std::vector<int16_t> counts(re.size());
    kernel_escape_counts(kernel, re.data(), im.data(), static_cast<int>(re.size()), view.iterations,
                         escape_threshold(BOUND), counts.data());
    return counts;
}

// Hashes two bytes a count in sample order, so two different counts that trade places normally
// change the result.
uint64_t counts_hash(const std::vector<int16_t>& counts) {
    uint64_t hash = HASH_START;
    for (int16_t count : counts)
        hash = hash_bits(hash, static_cast<uint16_t>(count), 2);
    return hash;
}

namespace {
// Declared before the include below, whose hash tables are written in terms of this type.
struct StoredHash {
    uint64_t prefix, whole; // of the first 1/PREFIX_PART of the stream, and of all of it
};
} // namespace

#include "tests/core/exact_reference.inc"

std::span<const StoredStep> stored_steps() {
    return STORED_STEPS;
}
std::span<const StoredWindow> stored_windows() {
    return STORED_WINDOWS;
}

// Only two lengths have a hash. For the step streams these are 400000 and 400000 / 16 = 25000
// cases; the 0 for other lengths means that nothing is stored, not that the hash is 0.
static uint64_t stored_hash(const StoredHash& stored, int count, int whole) {
    if (count == whole) return stored.whole;
    if (count == whole / PREFIX_PART) return stored.prefix;
    return 0;
}
uint64_t stored_step_hash(int family, int count) {
    return stored_hash(STORED_STEP_HASHES[family], count, STEP_STREAM);
}
uint64_t stored_probe_hash(int family, int count) {
    return stored_hash(STORED_PROBE_HASHES[family], count, PROBE_STREAM);
}
// The windows form a single stream, so their table has one row.
uint64_t stored_window_hash(int count) {
    return stored_hash(STORED_WINDOW_HASHES[0], count, WINDOW_STREAM);
}

// Matched by name, not position: a view that is renamed or added gets 0 until the tables are
// printed again.
uint64_t stored_view_hash(const View& view) {
    for (const auto& stored : STORED_VIEW_HASHES)
        if (std::strcmp(stored.name, view.name) == 0) return stored.hash;
    return 0;
}

StepCase stored_case(const StoredStep& s) {
    return {bits_of<float>(s.zRe), bits_of<float>(s.zIm), bits_of<float>(s.cRe),
            bits_of<float>(s.cIm)};
}
StepResult stored_result(const StoredStep& s) {
    return {bits_of<float>(s.re), bits_of<float>(s.im), bits_of<double>(s.modulus)};
}
// The stored pixel is an int, and a braced list rejects the narrowing to int16_t without the cast.
WindowCase stored_window_case(const StoredWindow& s) {
    return {bits_of<double>(s.hi), bits_of<double>(s.lo), s.count, s.index,
            static_cast<int16_t>(s.pixel)};
}
WindowResult stored_window_result(const StoredWindow& s) {
    return {bits_of<float>(s.planeStep), bits_of<float>(s.sample), bits_of<double>(s.sx),
            bits_of<double>(s.ox),       bits_of<double>(s.re),    bits_of<double>(s.sy),
            bits_of<double>(s.oy),       bits_of<double>(s.im)};
}

// The stored cases: the first few of every generator's stream, as the tests
// that use the live reference draw them.
constexpr int STORED_PER_STEP_FAMILY = 100;
constexpr int STORED_PER_PROBE_FAMILY = 100;
constexpr int STORED_WINDOW_CASES = 150;

// Writes the whole include file to standard output: the full cases first, then the view hashes,
// then the stream hashes. It needs a long double with a 64-bit mantissa to give the reference
// values, and must be run again after a change to a generator, a seed, a view or a hash order.
void print_reference_tables() {
    std::printf("// Generated by StoredResults.DISABLED_PrintReferenceTables on an x87 machine:\n"
                "// x87 extended results for machines whose long double is another type.\n"
                "// clang-format off\n"
                "static const StoredStep STORED_STEPS[] = {\n");
    // Prints bit patterns, not decimal values, so signed zeros and subnormals come back exactly
    // through stored_case and stored_result.
    auto print_step = [](const StepCase& s) {
        const StepResult r = reference_step(s);
        std::printf("    {0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%016llxull},\n",
                    bits_of<uint32_t>(s.zRe), bits_of<uint32_t>(s.zIm), bits_of<uint32_t>(s.cRe),
                    bits_of<uint32_t>(s.cIm), bits_of<uint32_t>(r.re), bits_of<uint32_t>(r.im),
                    static_cast<unsigned long long>(bits_of<uint64_t>(r.modulus)));
    };
    // Each family starts its own engine, so changing one generator leaves the other families'
    // cases alone. With the probe cases after them, the table has 9 * 100 + 3 * 100 = 1200 rows.
    for (int family = 0; family < STEP_FAMILIES; ++family) {
        std::mt19937_64 rng(1000 + family);
        for (int n = 0; n < STORED_PER_STEP_FAMILY; ++n)
            print_step(step_case(family, rng));
    }
    for (int family = 0; family < PROBE_FAMILIES; ++family) {
        std::mt19937_64 rng(2000 + family);
        for (int n = 0; n < STORED_PER_PROBE_FAMILY; ++n)
            print_step(probe_case(family, rng));
    }
    std::printf("};\n\nstatic const StoredWindow STORED_WINDOWS[] = {\n");
    std::mt19937_64 rng(3000);
    for (int n = 0; n < STORED_WINDOW_CASES; ++n) {
        const WindowCase w = window_case(rng);
        const WindowResult r = reference_window(w);
        // uint64_t may be unsigned long, so the cast makes the argument match the %llx in the
        // format.
        auto d = [](double v) { return static_cast<unsigned long long>(bits_of<uint64_t>(v)); };
        std::printf("    {0x%016llxull, 0x%016llxull, %d, %d, %d, 0x%08x, 0x%08x, 0x%016llxull, "
                    "0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n",
                    d(w.hi), d(w.lo), w.count, w.index, w.pixel, bits_of<uint32_t>(r.planeStep),
                    bits_of<uint32_t>(r.sample), d(r.sx), d(r.ox), d(r.re), d(r.sy), d(r.oy),
                    d(r.im));
    }
    std::printf("};\n\nstatic const struct {\n    const char* name;\n    uint64_t hash;\n} "
                "STORED_VIEW_HASHES[] = {\n");
    for (const View& view : VIEWS)
        std::printf("    {\"%s\", 0x%016llxull},\n", view.name,
                    static_cast<unsigned long long>(counts_hash(reference_counts(view))));
    // The streams' hashes, of the x87 results and escape tests, at the
    // prefix and at the end.
    auto print_hashes = [](const char* name, int count, auto next) {
        uint64_t hash = HASH_START, prefix = 0;
        for (int n = 0; n < count; ++n) {
            // Taken before case n is added, so the prefix covers cases 0 to n - 1, exactly the
            // count that stored_hash accepts for it.
            if (n == count / PREFIX_PART) prefix = hash;
            hash = next(hash);
        }
        std::printf("    {0x%016llxull, 0x%016llxull}, // %s\n",
                    static_cast<unsigned long long>(prefix), static_cast<unsigned long long>(hash),
                    name);
    };
    auto next_step = [](uint64_t hash, const StepCase& s) {
        const StepResult r = reference_step(s);
        return hash_step(hash, r, reference_escapes(r.modulus, BOUND));
    };
    std::printf("};\n\nstatic const StoredHash STORED_STEP_HASHES[] = {\n");
    for (int family = 0; family < STEP_FAMILIES; ++family) {
        // The same seed as for the full cases above, so those are the first 100 of the hashed
        // stream. The lambda holds the engine by reference, and each call draws the next case.
        std::mt19937_64 rng(1000 + family);
        print_hashes(step_family_name(family), STEP_STREAM,
                     [&](uint64_t hash) { return next_step(hash, step_case(family, rng)); });
    }
    std::printf("};\n\nstatic const StoredHash STORED_PROBE_HASHES[] = {\n");
    for (int family = 0; family < PROBE_FAMILIES; ++family) {
        std::mt19937_64 rng(2000 + family);
        print_hashes(probe_family_name(family), PROBE_STREAM,
                     [&](uint64_t hash) { return next_step(hash, probe_case(family, rng)); });
    }
    std::printf("};\n\nstatic const StoredHash STORED_WINDOW_HASHES[] = {\n");
    // A fresh engine, because the earlier one has already moved on by the 150 stored windows.
    std::mt19937_64 windows(3000);
    print_hashes("windows", WINDOW_STREAM, [&](uint64_t hash) {
        return hash_window(hash, reference_window(window_case(windows)));
    });
    std::printf("};\n// clang-format on\n");
}
