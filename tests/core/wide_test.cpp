// SPDX-License-Identifier: MIT
// WidePortable, the 128-bit integers of machines without unsigned __int128,
// against the laws of unsigned arithmetic modulo 2^128 everywhere, and
// against unsigned __int128 itself where the compiler has it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/wide.h"

namespace {

// The cast keeps the low 64 bits, so the upper half has to be shifted down first. This uses the
// type's own shift, so a broken shift also shows up in the comparisons built on this helper.
uint64_t high(WidePortable x) {
    return static_cast<uint64_t>(x >> 64);
}
uint64_t low(WidePortable x) {
    return static_cast<uint64_t>(x);
}
// The shift binds tighter than the OR, so hi is moved up before lo fills the empty lower half.
WidePortable make(uint64_t hi, uint64_t lo) {
    return WidePortable{hi} << 64 | lo;
}

// Operands at the edges of the halves and of the carries, and random ones.
std::vector<WidePortable> operands() {
    // Nine edge values in each half give 81 operands and the loop below adds 200, so a test over
    // all pairs runs 281 * 281 = 78961 times.
    std::vector<WidePortable> all;
    const uint64_t edges[] = {0,           1,          2,     0x7fffffff,           0xffffffff,
                              0x100000000, 1ull << 63, ~0ull, 0x8000000000000001ull};
    for (uint64_t hi : edges)
        for (uint64_t lo : edges)
            all.push_back(make(hi, lo));
    // The fixed seed makes every call return the same list, so a failure can be repeated.
    std::mt19937_64 rng(128);
    for (int n = 0; n < 200; ++n) {
        // Shifting by 0 to 63 varies the bit length; unshifted values would nearly all be close to
        // 2^64. About a quarter of the operands then get a zero high half, which covers values
        // that fit in 64 bits.
        const uint64_t hi = rng() >> (rng() % 64), lo = rng() >> (rng() % 64);
        all.push_back(make(rng() % 4 == 0 ? 0 : hi, lo));
    }
    return all;
}

} // namespace

TEST(WidePortable, ArithmeticLaws) {
    const std::vector<WidePortable> values = operands();
    for (WidePortable a : values)
        for (WidePortable b : values) {
            // Both laws must hold through a wrap: with a = 0 and b = 1, a - b is 2^128 - 1, and
            // adding 1 gives 0 again.
            EXPECT_EQ((a + b) - b, a);
            EXPECT_EQ(a - b + b, a);
            // The three results add up as integers, so a sum of 1 means that exactly one relation
            // holds.
            EXPECT_EQ((a < b) + (a == b) + (a > b), 1);
            if (b != 0) {
                const WidePortable q = a / b, r = a % b;
                EXPECT_LT(r, b);
                EXPECT_EQ(q * b + r, a)
                    << high(a) << ":" << low(a) << " / " << high(b) << ":" << low(b);
            }
        }
    // Full products of two 64-bit halves, whose high half is the part a
    // truncating 64-bit multiply loses.
    EXPECT_EQ(WidePortable{~0ull} * ~0ull, make(~0ull - 1, 1));
    EXPECT_EQ(WidePortable{1ull << 63} * 2, make(1, 0));
    // (2^32 - 1) * (2^32 + 1) = 2^64 - 1 fills the low half without carrying into the high one.
    EXPECT_EQ(WidePortable{0xffffffff} * 0x100000001ull, WidePortable{0xffffffffffffffffull});
    // The dividend 2^64 has an empty low half, so the quotient can only come from carrying the
    // high half down.
    EXPECT_EQ(make(1, 0) / 3, WidePortable{0x5555555555555555ull});
    EXPECT_EQ(make(~0ull, ~0ull) / make(1ull << 63, 0), WidePortable{1});
    EXPECT_EQ(make(~0ull, ~0ull) % make(1ull << 63, 0), make(0x7fffffffffffffffull, ~0ull));
}

TEST(WidePortable, ShiftsMoveBitsAcrossTheHalves) {
    for (WidePortable a : operands())
        for (int n = 0; n < 128; ++n) {
            // The mask keeps the low 128 - n bits, those that survive a left shift by n; n = 4
            // gives 2^124 - 1. For n = 0 the formula would shift by 128, the full width, so all
            // ones are written directly.
            const WidePortable mask = n == 0 ? ~WidePortable{} : (WidePortable{1} << (128 - n)) - 1;
            EXPECT_EQ((a << n) >> n, a & mask) << n;
            EXPECT_EQ((a >> n) << n, a & ~((WidePortable{1} << n) - 1)) << n;
        }
    EXPECT_EQ(WidePortable{1} << 64, make(1, 0));
    EXPECT_EQ(make(1, 0) >> 1, WidePortable{1ull << 63});
    // The top bit arrives alone: a shift that copied it like a sign would give all ones.
    EXPECT_EQ(make(0x8000000000000000ull, 0) >> 127, WidePortable{1});
}

#if defined(__SIZEOF_INT128__)
TEST(WidePortable, SameResultsAsUnsignedInt128) {
    using Native = unsigned __int128;
    auto native = [](WidePortable x) { return Native{high(x)} << 64 | low(x); };
    auto same = [&](WidePortable x, Native y) { return native(x) == y; };
    const std::vector<WidePortable> values = operands();
    for (WidePortable a : values) {
        const Native x = native(a);
        // Steps of 7 reach 63 and 70, on either side of the half boundary, and end at 126.
        for (int n = 0; n < 128; n += 7) {
            EXPECT_TRUE(same(a << n, x << n) && same(a >> n, x >> n)) << n;
        }
        for (WidePortable b : values) {
            const Native y = native(b);
            EXPECT_TRUE(same(a + b, x + y) && same(a - b, x - y) && same(a * b, x * y) &&
                        same(a & b, x & y) && same(a | b, x | y));
            EXPECT_EQ(a < b, x < y);
            EXPECT_EQ(a == b, x == y);
            if (y != 0) {
                EXPECT_TRUE(same(a / b, x / y) && same(a % b, x % y));
            }
        }
    }
}
#endif
