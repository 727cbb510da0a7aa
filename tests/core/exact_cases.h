// SPDX-License-Identifier: MIT
// Cases for the exactness tests: generators of near-tie steps and random
// windows, the x87 reference evaluation (long double with a 64-bit mantissa;
// meaningful only where HAVE_X87), the views compared sample by sample, and
// the stored x87 results for machines without that type.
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

struct StepCase {
    float zRe, zIm, cRe, cIm;
};
// The step's new z and the stored squared modulus of the new z.
struct StepResult {
    float re, im;
    double modulus;
};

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
WindowCase window_case(std::mt19937_64& rng);
WindowResult reference_window(const WindowCase& w);
WindowResult exact_window(const WindowCase& w);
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
std::span<const StoredStep> stored_steps();
std::span<const StoredWindow> stored_windows();
StepCase stored_case(const StoredStep& s);
StepResult stored_result(const StoredStep& s);
WindowCase stored_window_case(const StoredWindow& s);
WindowResult stored_window_result(const StoredWindow& s);

// Writes the stored tables (exact_reference.inc) from the x87 evaluation.
void print_reference_tables();
