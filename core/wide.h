// SPDX-License-Identifier: MIT
// Unsigned 128-bit integers for the exact arithmetic of exact.cpp.
//
// Where the compiler has unsigned __int128 (GCC and clang on 64-bit targets)
// Wide is that type. Elsewhere (i686, 32-bit ARM) it is WidePortable: two
// 64-bit halves with the operations exact.cpp uses, each with the meaning it
// has for unsigned __int128 (arithmetic modulo 2^128, shifts by 0 to 127,
// truncating division by a non-zero divisor, conversion to uint64_t keeping
// the low half). tests/core/wide_test.cpp runs both through the same cases.
#pragma once

#include <compare>
#include <cstdint>

class WidePortable {
  public:
    constexpr WidePortable() = default;
    // Implicit, as an integer widens: Wide{x} and a comparison with 0 read alike for both types.
    constexpr WidePortable(uint64_t low) : lo_(low) {}
    constexpr explicit operator uint64_t() const { return lo_; }

    friend constexpr bool operator==(const WidePortable&, const WidePortable&) = default;
    // Members in the order hi, lo: the default comparison is the numeric one.
    friend constexpr std::strong_ordering operator<=>(const WidePortable&,
                                                      const WidePortable&) = default;

    friend constexpr WidePortable operator<<(WidePortable x, int n) {
        if (n == 0) return x;
        if (n >= 64) return {x.lo_ << (n - 64), 0};
        return {x.hi_ << n | x.lo_ >> (64 - n), x.lo_ << n};
    }
    friend constexpr WidePortable operator>>(WidePortable x, int n) {
        if (n == 0) return x;
        if (n >= 64) return {0, x.hi_ >> (n - 64)};
        return {x.hi_ >> n, x.lo_ >> n | x.hi_ << (64 - n)};
    }
    friend constexpr WidePortable operator&(WidePortable a, WidePortable b) {
        return {a.hi_ & b.hi_, a.lo_ & b.lo_};
    }
    friend constexpr WidePortable operator|(WidePortable a, WidePortable b) {
        return {a.hi_ | b.hi_, a.lo_ | b.lo_};
    }
    friend constexpr WidePortable operator~(WidePortable x) { return {~x.hi_, ~x.lo_}; }
    friend constexpr WidePortable operator+(WidePortable a, WidePortable b) {
        const uint64_t lo = a.lo_ + b.lo_;
        return {a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo};
    }
    friend constexpr WidePortable operator-(WidePortable a, WidePortable b) {
        return {a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_};
    }
    friend constexpr WidePortable operator*(WidePortable a, WidePortable b) {
        WidePortable product = multiply_64(a.lo_, b.lo_);
        product.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return product;
    }
    // Long division, a bit at a time: exact.cpp divides only to set up a
    // drawing (plane steps, pixel_to_plane), never per sample.
    friend constexpr WidePortable operator/(WidePortable a, WidePortable b) {
        WidePortable remainder;
        return divide(a, b, remainder);
    }
    friend constexpr WidePortable operator%(WidePortable a, WidePortable b) {
        WidePortable remainder;
        divide(a, b, remainder);
        return remainder;
    }

    WidePortable& operator|=(WidePortable b) { return *this = *this | b; }
    WidePortable& operator>>=(int n) { return *this = *this >> n; }

  private:
    constexpr WidePortable(uint64_t hi, uint64_t lo) : hi_(hi), lo_(lo) {}

    // a * b in full, from four 32 x 32-bit products.
    static constexpr WidePortable multiply_64(uint64_t a, uint64_t b) {
        const uint64_t aLo = a & 0xffffffffu, aHi = a >> 32;
        const uint64_t bLo = b & 0xffffffffu, bHi = b >> 32;
        const uint64_t low = aLo * bLo;
        const uint64_t middle1 = aHi * bLo;
        const uint64_t middle2 = aLo * bHi;
        const uint64_t carry =
            ((low >> 32) + (middle1 & 0xffffffffu) + (middle2 & 0xffffffffu)) >> 32;
        return {aHi * bHi + (middle1 >> 32) + (middle2 >> 32) + carry, a * b};
    }

    // a / b, and a % b into remainder.
    static constexpr WidePortable divide(WidePortable a, WidePortable b, WidePortable& remainder) {
        WidePortable quotient;
        remainder = 0;
        for (int bit = 127; bit >= 0; --bit) {
            // The remainder stays below b; doubled, it may need bit 128.
            const bool carry = remainder.hi_ >> 63 != 0;
            remainder = remainder << 1 | (a >> bit & 1);
            quotient = quotient << 1;
            if (carry || remainder >= b) {
                remainder = remainder - b;
                quotient = quotient | 1;
            }
        }
        return quotient;
    }

    uint64_t hi_ = 0, lo_ = 0;
};

#if defined(__SIZEOF_INT128__)
using Wide = unsigned __int128;
#else
using Wide = WidePortable;
#endif
