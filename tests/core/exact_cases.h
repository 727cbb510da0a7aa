// SPDX-License-Identifier: MIT
// Cases for the exactness tests: generators of near-tie steps and random
// windows, the x87 reference evaluation (long double with a 64-bit mantissa;
// meaningful only where HAVE_X87), the views compared sample by sample, and
// the stored x87 results for machines without that type: a hash of every
// stream and view, and the first cases of each stream in full. The
// generators give the same cases on every machine and compiler.
#pragma once

#include <cfloat>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/explorer.h"
#include "core/kernels.h"

constexpr bool HAVE_X87 = LDBL_MANT_DIG == 64;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The cases, the views' sample points and the plain-double helpers compute
// in double. Where doubles are evaluated by the x87 unit (FLT_EVAL_METHOD 2:
// i686), an object of this type sets its precision control to 53 bits for
// its lifetime, so that each operation there rounds once to a double, as on
// every other machine; elsewhere it does nothing. The extended reference
// runs outside it. Routines that compute under it are kept out of line, so
// that no operation moves across the switch.
class DoubleRounding {
  public:
    DoubleRounding();
    ~DoubleRounding();
    DoubleRounding(const DoubleRounding&) = delete;
    DoubleRounding& operator=(const DoubleRounding&) = delete;

  private:
    unsigned short saved_ = 0;
};

// x rounded to a float: an x87 register may hold a float local unrounded,
// and a store into a volatile float rounds it.
inline float rounded(float x) {
    volatile float stored = x;
    return stored;
}

struct StepCase {
    float zRe, zIm, cRe, cIm;
};
// The step's new z and the stored squared modulus of the new z.
struct StepResult {
    float re, im;
    double modulus;
};

// The drawing's escape test of a stored squared modulus, sqrt(modulus) >=
// bound with the square root rounded to a double, decided exactly on every
// evaluation method (an x87 square root is an extended one).
bool reference_escapes(double modulus, float bound);

// The cases each stream has, and the seeds: step family f starts from 1000 +
// f, probe family f from 2000 + f, the windows from 3000.
constexpr int STEP_STREAM = 400000;
constexpr int PROBE_STREAM = 100000;
constexpr int WINDOW_STREAM = 300000;
// Sanitised, unoptimised builds take the first sixteenth of each stream.
constexpr int PREFIX_PART = 16;

// FNV-1a over results, byte by byte from the low end of each value's bits,
// so the same on every byte order; any NaN counts as one.
constexpr uint64_t HASH_START = 14695981039346656037ull;
uint64_t hash_bits(uint64_t hash, uint64_t bits, int bytes);

constexpr int STEP_FAMILIES = 9;
const char* step_family_name(int family);
StepCase step_case(int family, std::mt19937_64& rng);
// Cases with z = c, whose step 2 the kernels are probed at.
constexpr int PROBE_FAMILIES = 3;
const char* probe_family_name(int family);
StepCase probe_case(int family, std::mt19937_64& rng);
std::string describe(const StepCase& s);
StepResult reference_step(const StepCase& s);

// A window side (hi, lo), a sample count and a sample index, and a pixel.
struct WindowCase {
    double hi, lo;
    int count;
    int index;
    int16_t pixel;
};
struct WindowResult {
    float planeStep, sample;
    double sx, ox, re, sy, oy, im;
};
uint64_t hash_step(uint64_t hash, const StepResult& r, bool escapes);
WindowCase window_case(std::mt19937_64& rng);
WindowResult reference_window(const WindowCase& w);
WindowResult exact_window(const WindowCase& w);
uint64_t hash_window(uint64_t hash, const WindowResult& r);
bool same_window(const WindowResult& a, const WindowResult& b);
std::string describe(const WindowCase& w);

struct View {
    const char* name;
    ViewWindow window;
    int16_t numX, numY, iterations;
};
std::span<const View> views();
// Every sample's count in the drawing's order, by the x87 evaluation or by a kernel.
std::vector<int16_t> reference_counts(const View& view);
std::vector<int16_t> kernel_counts(const View& view, Kernel kernel);
uint64_t counts_hash(const std::vector<int16_t>& counts);
// The stored hash of reference_counts for the view.
uint64_t stored_view_hash(const View& view);

struct StoredStep {
    uint32_t zRe, zIm, cRe, cIm, re, im;
    uint64_t modulus;
};
struct StoredWindow {
    uint64_t hi, lo;
    int count, index, pixel;
    uint32_t planeStep, sample;
    uint64_t sx, ox, re, sy, oy, im;
};
// The stored hash of a stream's first `count` cases (the whole stream or its
// prefix part), as the x87 evaluation gives them; 0 for any other count.
uint64_t stored_step_hash(int family, int count);
uint64_t stored_probe_hash(int family, int count);
uint64_t stored_window_hash(int count);
std::span<const StoredStep> stored_steps();
std::span<const StoredWindow> stored_windows();
StepCase stored_case(const StoredStep& s);
StepResult stored_result(const StoredStep& s);
WindowCase stored_window_case(const StoredWindow& s);
WindowResult stored_window_result(const StoredWindow& s);

// Writes the stored tables (exact_reference.inc) from the x87 evaluation.
void print_reference_tables();
