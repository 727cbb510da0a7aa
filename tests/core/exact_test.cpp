// SPDX-License-Identifier: MIT
// The exact arithmetic and the kernels against the x87 extended evaluation
// (long double with a 64-bit mantissa), which is the definition of every
// pixel. Where long double is another type the same cases are checked
// against stored x87 results (exact_reference.inc); where it is the x87
// type, the stored results are checked too, so the table stays true.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/exact.h"
#include "core/kernels.h"
#include "tests/core/exact_cases.h"

namespace {

constexpr float BOUND = 1.0e15f;

uint64_t double_bits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Bit for bit, but any NaN equals any NaN: no NaN ever escapes, whatever its
// payload.
bool same(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || exact_float_bits(a) == exact_float_bits(b);
}
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || double_bits(a) == double_bits(b);
}

std::vector<Kernel> kernels() {
    std::vector<Kernel> all;
    for (Kernel k : KERNELS)
        if (kernel_available(k)) all.push_back(k);
    return all;
}

// The step in plain double arithmetic, each operation rounded to double
// (under DoubleRounding, on x87 too) and the result once to float: what the
// constructed families are there to catch.
[[gnu::noinline]] StepResult plain_double_step(const StepCase& s) {
    const auto re =
        rounded(static_cast<float>(double{s.zRe} * s.zRe - double{s.zIm} * s.zIm + s.cRe));
    const auto im = rounded(static_cast<float>(double{s.zRe} * s.zIm * 2.0 + s.cIm));
    return {re, im, double{re} * re + double{im} * im};
}
StepResult double_result(const StepCase& s) {
    const DoubleRounding inDouble;
    return plain_double_step(s);
}

bool same_step(const StepResult& a, const StepResult& b) {
    return same(a.re, b.re) && same(a.im, b.im) && same(a.modulus, b.modulus);
}

StepResult exact_result(const StepCase& s) {
    float re = s.zRe, im = s.zIm;
    exact_step(re, im, s.cRe, s.cIm);
    return {re, im, exact_modulus(re, im)};
}

// A step probe for the kernels, which start from z = 0: step 1 gives z = c
// exactly, step 2 gives the case's step from z = c. With the threshold at the
// modulus of step 2 the sample must escape at step 2; one double higher it
// must not. A kernel whose step 2 is off by one float in the dominant part
// fails one of the two. Returns false when the probe says nothing (step 1
// already that high, or a modulus of 0 or NaN).
bool probe(Kernel kernel, const StepCase& s, double modulus2, std::string& failure) {
    const double modulus1 = double{s.cRe} * s.cRe + double{s.cIm} * s.cIm;
    if (!(modulus2 > 0) || !(modulus1 < modulus2) || std::isinf(modulus2)) return false;
    int16_t count = 0;
    kernel_escape_counts(kernel, &s.cRe, &s.cIm, 1, 3, modulus2, &count);
    if (count != 2) failure = "does not escape at its modulus";
    kernel_escape_counts(kernel, &s.cRe, &s.cIm, 1, 3, std::nextafter(modulus2, INFINITY), &count);
    if (count == 2) failure = "escapes below its modulus";
    return true;
}

// A probe of the case's step as the first of a sample started at its z: with
// the threshold at the step's stored modulus the sample escapes at step 1;
// one double higher it does not. A fast result one float off fails one of
// the two. Returns false when the probe says nothing (a modulus of 0, NaN or
// infinity).
bool probe_from_z(Kernel kernel, const StepCase& s, std::string& failure) {
    const double modulus = exact_result(s).modulus;
    if (!(modulus > 0) || std::isinf(modulus)) return false;
    int16_t at = 0, above = 0;
    kernel_escape_counts(kernel, &s.cRe, &s.cIm, 1, 2, modulus, &at, &s.zRe, &s.zIm);
    kernel_escape_counts(kernel, &s.cRe, &s.cIm, 1, 2, std::nextafter(modulus, INFINITY), &above,
                         &s.zRe, &s.zIm);
    if (at != 1)
        failure = "does not escape at its modulus";
    else if (above == 1)
        failure = "escapes below its modulus";
    return true;
}

// Sanitised, unoptimised builds take a sixteenth of the cases.
constexpr int SCALE = SANITIZED ? PREFIX_PART : 1;

} // namespace

// Every family of near-tie steps: the step, the stored modulus and its escape
// test, bit for bit, millions of steps. Where the x87 type is at hand each
// is checked against it; everywhere the stream's hash is checked against the
// stored hash of the x87 results, so a machine without the type checks the
// same cases.
TEST(ExactStep, NearTieFamiliesMatchTheExtendedEvaluation) {
    const double threshold = escape_threshold(BOUND);
    for (int family = 0; family < STEP_FAMILIES; ++family) {
        std::mt19937_64 rng(1000 + family);
        const int count = STEP_STREAM / SCALE;
        int mismatches = 0, doubleMisses = 0;
        uint64_t hash = HASH_START;
        for (int n = 0; n < count; ++n) {
            const StepCase s = step_case(family, rng);
            const StepResult got = exact_result(s);
            const bool escapes = got.modulus >= threshold;
            hash = hash_step(hash, got, escapes);
            doubleMisses += !same_step(double_result(s), got);
            if (!HAVE_X87) continue;
            const StepResult want = reference_step(s);
            const bool ok =
                same_step(got, want) && escapes == reference_escapes(want.modulus, BOUND);
            if (!ok && ++mismatches <= 5)
                ADD_FAILURE() << step_family_name(family) << ": " << describe(s) << " gives "
                              << got.re << ", " << got.im << ", " << got.modulus << "; x87 "
                              << want.re << ", " << want.im << ", " << want.modulus;
        }
        EXPECT_EQ(mismatches, 0) << step_family_name(family);
        EXPECT_EQ(hash, stored_step_hash(family, count))
            << step_family_name(family) << (HAVE_X87 && mismatches == 0 ? ": stale table" : "");
        // The constructed near ties are ones that plain double gets wrong often.
        if (family == 2 || family == 4 || family == 8) {
            EXPECT_GT(doubleMisses, count / 20) << step_family_name(family);
        }
    }
}

// The kernels' fast path and its brackets, probed at step 2 of constructed
// samples whose c^2 + c lies on or next to a tie at the 64-bit or the float
// rounding. The modulus probed is the x87 one, or where that type is missing
// the exact one, which the stream's hash shows to be the same.
TEST(Kernels, StepProbesAtTies) {
    const double threshold = escape_threshold(BOUND);
    for (int family = 0; family < PROBE_FAMILIES; ++family) {
        const int count = PROBE_STREAM / SCALE;
        std::vector<StepCase> cases;
        std::vector<double> moduli;
        std::mt19937_64 rng(2000 + family);
        uint64_t hash = HASH_START;
        for (int n = 0; n < count; ++n) {
            cases.push_back(probe_case(family, rng));
            const StepResult got = exact_result(cases.back());
            hash = hash_step(hash, got, got.modulus >= threshold);
            moduli.push_back(HAVE_X87 ? reference_step(cases.back()).modulus : got.modulus);
        }
        EXPECT_EQ(hash, stored_probe_hash(family, count)) << probe_family_name(family);
        for (Kernel kernel : kernels()) {
            int probes = 0, failures = 0;
            for (int n = 0; n < count; ++n) {
                std::string failure;
                probes += probe(kernel, cases[n], moduli[n], failure);
                if (!failure.empty() && ++failures <= 5)
                    ADD_FAILURE() << kernel_name(kernel) << ": " << describe(cases[n]) << " "
                                  << failure;
            }
            EXPECT_EQ(failures, 0) << kernel_name(kernel) << " " << probe_family_name(family);
            EXPECT_GT(probes, count * 2 / 5) << probe_family_name(family);
        }
    }
}

// The kernels' fast check and its margins, probed from any z: each near-tie
// step of every family above (on or next to a tie at the 64-bit or the float
// rounding, from an arbitrary z) as the first step of a sample started at
// its z. With the threshold at the step's stored modulus the sample escapes
// at step 1; one double higher it does not. A fast result one float off
// fails one of the two.
TEST(Kernels, StepProbesFromAnyZ) {
    for (int family = 0; family < STEP_FAMILIES; ++family) {
        std::mt19937_64 rng(1000 + family);
        const int count = PROBE_STREAM / SCALE;
        std::vector<StepCase> cases;
        for (int n = 0; n < count; ++n)
            cases.push_back(step_case(family, rng));
        for (Kernel kernel : kernels()) {
            int probes = 0, failures = 0;
            for (const StepCase& s : cases) {
                std::string failure;
                probes += probe_from_z(kernel, s, failure);
                if (!failure.empty() && ++failures <= 5)
                    ADD_FAILURE() << kernel_name(kernel) << " " << step_family_name(family) << ": "
                                  << describe(s) << " " << failure;
            }
            EXPECT_EQ(failures, 0) << kernel_name(kernel) << " " << step_family_name(family);
            EXPECT_GT(probes, count / 2) << step_family_name(family);
        }
    }
}

// Real parts that the x87 evaluation rounds twice onto a float midpoint, from
// the side the exact sum is not on. zIm^2 leaves t = zRe^2 - zIm^2 less than
// 2^-64 of t short of a double midpoint: the double t rounds away from it,
// the 64-bit one onto it. cRe, far smaller than t, brings that 64-bit sum
// within half a 64-bit step of a float midpoint, and the sum rounds onto it;
// its tie goes to the even float. The double sum y = t + cRe lies one double
// from the midpoint on the odd float's side, so float(y) is that float, a
// double's width inside its half step: only t's own rounding error in the fast
// check's bound (2^-48 |t|) sends the step to exact_step, as cRe's term is far
// too small. The first four land on the midpoint from below, the last three
// from above; each binade scaled by a power of four, the imaginary part by the
// same factor, so that the modulus shows the real part's float.
TEST(Kernels, StepProbesWhereTheExtendedSumRoundsTwice) {
    const struct {
        StepCase step;
        float re; // the x87 real part
    } cases[] = {
        {{0x1.0e7e96p+0f, 0x1.001p-21f, 0x1.701ffcp-42f, 0x1p-2f}, 0x1.1dcf44p+0f},
        {{-0x1.0ffff8p+3f, 0x1.001p-18f, 0x1.fffffep-48f, -0x1.8p+2f}, 0x1.20fffp+6f},
        {{0x1.3ffffep-40f, -0x1.001p-61f, 0x1.e03ff8p-123f, 0x1p-82f}, 0x1.8ffffcp-80f},
        {{-0x1.63764ep+30f, -0x1.001p+9f, 0x1.f01ffep+18f, 0x1.5p+56f}, 0x1.ed9154p+60f},
        {{0x1.001p+0f, 0x1.6ap-27f, 0x1.000002p-53f, -0x1.8p-1f}, 0x1.002p+0f},
        {{-0x1.00bp-5f, 0x1.6ap-32f, 0x1.000002p-63f, 0x1.4p-12f}, 0x1.016078p-10f},
        {{0x1.017p+7f, -0x1.6ap-20f, 0x1.000002p-39f, -0x1.2p+12f}, 0x1.02e21p+14f},
    };
    for (const auto& c : cases) {
        const StepCase& s = c.step;
        if (HAVE_X87) {
            EXPECT_TRUE(same(reference_step(s).re, c.re)) << "stale table: " << describe(s);
        }
        EXPECT_TRUE(same(exact_result(s).re, c.re)) << describe(s);
        EXPECT_FALSE(same(double_result(s).re, c.re)) << "not a double rounding: " << describe(s);
        for (Kernel kernel : kernels()) {
            std::string failure;
            EXPECT_TRUE(probe_from_z(kernel, s, failure)) << describe(s);
            EXPECT_TRUE(failure.empty())
                << kernel_name(kernel) << ": " << describe(s) << " " << failure;
        }
    }
}

TEST(ExactStep, EscapeThresholdIsTheSquareRootTest) {
    // m >= threshold exactly when sqrt(m) >= bound, for m around bound^2.
    for (float bound :
         {BOUND, 1.0f, 3.0f, 10.0f, 1.1f, 1234.5f, 4.0e-20f, 1.0e30f, FLT_TRUE_MIN, FLT_MAX}) {
        const double threshold = escape_threshold(bound);
        double m = double{bound} * bound;
        for (int n = 0; n < 8; ++n)
            m = std::nextafter(m, 0.0);
        for (int n = 0; n < 16; ++n, m = std::nextafter(m, INFINITY))
            EXPECT_EQ(m >= threshold, reference_escapes(m, bound)) << bound << " " << m;
    }
    EXPECT_EQ(escape_threshold(0.0f), 0.0);
    EXPECT_EQ(escape_threshold(-1.0f), 0.0);
    EXPECT_TRUE(std::isnan(escape_threshold(NAN)));
    EXPECT_EQ(escape_threshold(INFINITY), INFINITY);
}

// Thresholds pinned, the same on every machine and evaluation method. For
// many bounds (10, 1.1, 1234.5) doubles just below bound^2 have a square root
// that rounds up to the bound, so the threshold lies below the square: the
// double 99.999999999999986 has the square root 10.
TEST(ExactStep, EscapeThresholdsPinned) {
    const struct {
        float bound;
        double threshold;
    } cases[] = {
        {1.0e15f, 0x1.93e592e9bb22p+99},
        {10.0f, 0x1.8ffffffffffffp+6},
        {1.1f, 0x1.35c2903d70a3fp+0},
        {1234.5f, 0x1.741163fffffffp+20},
        {3.0f, 9.0},
        {2.0f, 4.0},
        {0.1f, 0x1.47ae151eb852p-7},
        {FLT_TRUE_MIN, 0x1p-298},
        {FLT_MAX, 0x1.fffffc000002p+255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(double_bits(escape_threshold(c.bound)), double_bits(c.threshold)) << c.bound;
    EXPECT_TRUE(std::sqrt(99.999999999999986) >= 10.0f);
    EXPECT_EQ(escape_threshold(10.0f), 99.999999999999986);
}

// Plane steps, sample coordinates and pixel_to_plane's three expressions for
// random windows, counts and pixels; the stream's hash on every machine.
TEST(ExactWindow, RandomWindowsMatchTheExtendedEvaluation) {
    std::mt19937_64 rng(3000);
    const int count = WINDOW_STREAM / SCALE;
    int mismatches = 0;
    uint64_t hash = HASH_START;
    for (int n = 0; n < count; ++n) {
        const WindowCase w = window_case(rng);
        const WindowResult got = exact_window(w);
        hash = hash_window(hash, got);
        if (HAVE_X87 && !same_window(got, reference_window(w)) && ++mismatches <= 5)
            ADD_FAILURE() << describe(w);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(hash, stored_window_hash(count));
}

// Windows past the double range, as the extended evaluation gives them: a
// non-finite edge decides the step and its sign, and a product of finite
// operands that overflows double is finite there, so an infinity beside it
// is the result (not inf - inf).
TEST(ExactWindow, NonFiniteWindowsAsTheExtendedEvaluation) {
    const double inf = INFINITY;
    const struct {
        double hi, lo;
        double step;
    } spans[] = {{inf, 0, inf}, {0, inf, -inf}, {-inf, 1, -inf}, {1, -inf, inf}};
    for (const auto& c : spans) {
        EXPECT_EQ(exact_plane_step(c.hi, c.lo, 10), static_cast<float>(c.step))
            << c.hi << " " << c.lo;
        EXPECT_EQ(exact_span_step(c.hi, c.lo, 10), c.step) << c.hi << " " << c.lo;
    }
    EXPECT_EQ(exact_sub_product(inf, 1e200, 1e200), inf);
    EXPECT_EQ(exact_sub_product(-inf, -1e200, 1e200), -inf);
    EXPECT_EQ(exact_product_add(1e200, 1e200, -inf), -inf);
    EXPECT_EQ(exact_product_add(-1e200, 1e200, inf), inf);
}

// Every sample's count on every view, for every kernel. Sanitised builds take
// the views that cost least.
TEST(Kernels, ViewsMatchTheExtendedEvaluationSampleBySample) {
    for (const View& view : views()) {
        const double cost = static_cast<double>(view.numX) * view.numY * view.iterations;
        if (SCALE > 1 && cost > 3.0e6) continue;
        std::vector<int16_t> want;
        if (HAVE_X87) {
            want = reference_counts(view);
            EXPECT_EQ(counts_hash(want), stored_view_hash(view)) << "stale table: " << view.name;
        }
        for (Kernel kernel : kernels()) {
            const std::vector<int16_t> got = kernel_counts(view, kernel);
            if (!HAVE_X87) {
                EXPECT_EQ(counts_hash(got), stored_view_hash(view))
                    << view.name << ", " << kernel_name(kernel);
                continue;
            }
            ASSERT_EQ(got.size(), want.size());
            int mismatches = 0;
            for (size_t n = 0; n < got.size(); ++n)
                if (got[n] != want[n] && ++mismatches <= 5)
                    ADD_FAILURE() << view.name << ", " << kernel_name(kernel) << ": sample " << n
                                  << " counts " << got[n] << ", x87 " << want[n];
            EXPECT_EQ(mismatches, 0) << view.name << ", " << kernel_name(kernel);
        }
    }
}

// Samples that sit on the fast test's edges, in batches of every size up to
// three groups of lanes and more: the origin and both zeros (y = 0 at every
// step), float subnormals, points whose iterates stay on powers of two or
// zero imaginary parts, and ordinary ones between them. Each count must be
// that of the exact routines step by step, which the tests above check
// against the x87 evaluation.
TEST(Kernels, EdgeSamplesInBatchesOfEverySize) {
    const float special[][2] = {
        {0.0f, 0.0f},          {-0.0f, -0.0f},      {0.0f, -0.0f},       {FLT_TRUE_MIN, 0.0f},
        {-FLT_TRUE_MIN, 0.0f}, {0.0f, FLT_MIN},     {FLT_MIN, -FLT_MIN}, {-2.0f, 0.0f},
        {-1.0f, 0.0f},         {0.25f, 0.0f},       {-0.75f, 0.0f},      {0.0f, 1.0f},
        {-0.1f, 0.65f},        {0.3f, 0.5f},        {2.0f, 0.0f},        {-1.25f, 1.0e-30f},
        {0.5f, -0.5f},         {-0.7436f, 0.1318f},
    };
    constexpr int COUNT = sizeof special / sizeof special[0];
    const double threshold = escape_threshold(BOUND);
    const int16_t iterations = 300;
    int16_t want[COUNT];
    for (int n = 0; n < COUNT; ++n) {
        const float cRe = special[n][0], cIm = special[n][1];
        float zRe = 0, zIm = 0;
        want[n] = iterations;
        for (int k = 1; k <= iterations; ++k) {
            exact_step(zRe, zIm, cRe, cIm);
            if (exact_modulus(zRe, zIm) >= threshold) {
                want[n] = static_cast<int16_t>(k);
                break;
            }
        }
    }
    for (Kernel kernel : kernels())
        for (int size = 1; size <= COUNT; ++size)
            for (int first = 0; first + size <= COUNT; first += size) {
                float re[COUNT], im[COUNT];
                int16_t got[COUNT];
                for (int n = 0; n < size; ++n) {
                    re[n] = special[first + n][0];
                    im[n] = special[first + n][1];
                }
                kernel_escape_counts(kernel, re, im, size, iterations, threshold, got);
                for (int n = 0; n < size; ++n)
                    EXPECT_EQ(got[n], want[first + n])
                        << kernel_name(kernel) << ", batch of " << size << ": sample "
                        << special[first + n][0] << " " << special[first + n][1];
            }
}

// The checked-in x87 results: what a machine without the x87 type checks.
TEST(StoredResults, StepsWindowsAndProbes) {
    const double threshold = escape_threshold(BOUND);
    for (const StoredStep& stored : stored_steps()) {
        const StepCase s = stored_case(stored);
        const StepResult want = stored_result(stored);
        if (HAVE_X87) {
            const StepResult live = reference_step(s);
            ASSERT_TRUE(same(live.re, want.re) && same(live.im, want.im) &&
                        same(live.modulus, want.modulus))
                << "stale table: " << describe(s);
        }
        const StepResult got = exact_result(s);
        EXPECT_TRUE(same(got.re, want.re) && same(got.im, want.im) &&
                    same(got.modulus, want.modulus))
            << describe(s);
        EXPECT_EQ(got.modulus >= threshold, reference_escapes(want.modulus, BOUND)) << describe(s);
        if (s.zRe == s.cRe && s.zIm == s.cIm)
            for (Kernel kernel : kernels()) {
                std::string failure;
                probe(kernel, s, want.modulus, failure);
                EXPECT_TRUE(failure.empty())
                    << kernel_name(kernel) << ": " << describe(s) << " " << failure;
            }
    }
    for (const StoredWindow& stored : stored_windows()) {
        const WindowCase w = stored_window_case(stored);
        const WindowResult want = stored_window_result(stored);
        if (HAVE_X87) {
            ASSERT_TRUE(same_window(reference_window(w), want)) << "stale table";
        }
        EXPECT_TRUE(same_window(exact_window(w), want)) << describe(w);
    }
}

// Prints exact_reference.inc from the x87 evaluation. To regenerate, run
//   test_core --gtest_also_run_disabled_tests --gtest_filter='*PrintReferenceTables'
// and keep the lines from "// Generated" to "// clang-format on".
TEST(StoredResults, DISABLED_PrintReferenceTables) {
    ASSERT_TRUE(HAVE_X87);
    print_reference_tables();
}
