// Decimal text to the nearest 80-bit value, at compile time: the program's
// constants (1.003, 6.28, pi) get the very bits a long double literal has on
// the PC, whatever the machine's own long double is.
#pragma once

#include <array>

#include "platform/extended.h"

namespace fpu {

namespace detail {

// An unsigned integer of up to 2,048 bits, low limb first: enough for 40
// digits times 10^400, or 10^400 itself with the quotient's 67 bits above it.
struct BigInt {
    static constexpr int Limbs = 64;
    std::array<uint32_t, Limbs> L{};

    constexpr void MulAdd(uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& limb : L) {
            const uint64_t v = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
    }
    constexpr int BitLength() const {
        for (int i = Limbs - 1; i >= 0; --i) {
            if (L[i] != 0) return i * 32 + 64 - CountLeadingZeros64(L[i]);
        }
        return 0;
    }
    constexpr bool Bit(int i) const { return i >= 0 && i < Limbs * 32 && ((L[i / 32] >> (i % 32)) & 1) != 0; }
    constexpr bool AnyBelow(int i) const {  // any bit set below bit i
        for (int b = 0; b < i && b < Limbs * 32; ++b) {
            if (Bit(b)) return true;
        }
        return false;
    }
    constexpr BigInt Shifted(int n) const {  // this * 2^n, n >= 0
        BigInt r;
        const int limbs = n / 32, bits = n % 32;
        for (int i = Limbs - 1; i >= limbs; --i) {
            uint64_t v = uint64_t{L[i - limbs]} << bits;
            if (bits != 0 && i - limbs - 1 >= 0) v |= L[i - limbs - 1] >> (32 - bits);
            r.L[i] = static_cast<uint32_t>(v);
        }
        return r;
    }
    constexpr bool AtLeast(const BigInt& o) const {
        for (int i = Limbs - 1; i >= 0; --i) {
            if (L[i] != o.L[i]) return L[i] > o.L[i];
        }
        return true;
    }
    constexpr void Subtract(const BigInt& o) {
        int64_t borrow = 0;
        for (int i = 0; i < Limbs; ++i) {
            int64_t v = int64_t{L[i]} - o.L[i] - borrow;
            borrow = v < 0 ? 1 : 0;
            L[i] = static_cast<uint32_t>(v + (borrow << 32));
        }
    }
    constexpr bool IsZero() const {
        for (uint32_t limb : L) {
            if (limb != 0) return false;
        }
        return true;
    }
};

// The top 128 bits of n (bit 127 set) with bit 0 sticky, and n's bit length.
constexpr u128 Top128(const BigInt& n, int length) {
    u128 sig = 0;
    for (int i = 0; i < 128; ++i) {
        sig = (sig << 1) | (n.Bit(length - 1 - i) ? 1 : 0);
    }
    if (length > 128 && n.AnyBelow(length - 128)) sig |= 1;
    return sig;
}

}  // namespace detail

constexpr Extended FromDecimal(std::string_view text) {
    size_t i = 0;
    bool sign = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-';
    detail::BigInt digits;
    int digitCount = 0, scale = 0;  // value = digits * 10^(exponent - scale)
    bool seenPoint = false, seenDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (digitCount == 0 && c == '0') {
                if (seenPoint) ++scale;  // leading zeros only move the point
                continue;
            }
            if (digitCount >= 40) {
                if (c != '0') return Indefinite;  // beyond the 40 digits the bignum is sized for
                if (!seenPoint) --scale;
                continue;
            }
            digits.MulAdd(10, static_cast<uint32_t>(c - '0'));
            ++digitCount;
            if (seenPoint) ++scale;
        } else {
            break;
        }
    }
    if (!seenDigit) return Indefinite;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        if (i == text.size()) return Indefinite;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 100000) return Indefinite;
        }
        if (negative) exponent = -exponent;
    }
    if (i != text.size()) return Indefinite;
    if (digitCount == 0) return detail::Zero(sign);
    const int power = exponent - scale;
    if (power > 400 || power < -400) return Indefinite;
    if (power >= 0) {
        for (int k = 0; k < power; ++k) digits.MulAdd(10, 0);
        const int length = digits.BitLength();
        return detail::RoundPack(sign, Bias + length - 1, detail::Top128(digits, length));
    }
    // A quotient of at least 130 bits, so that the remainder is only sticky.
    detail::BigInt divisor;
    divisor.L[0] = 1;
    for (int k = 0; k < -power; ++k) divisor.MulAdd(10, 0);
    const int shift = 130 + divisor.BitLength() - digits.BitLength();
    detail::BigInt rest = digits.Shifted(shift);
    detail::BigInt quotient;
    const int top = rest.BitLength() - divisor.BitLength() + 1;
    for (int bit = top; bit >= 0; --bit) {
        const detail::BigInt part = divisor.Shifted(bit);
        if (rest.AtLeast(part)) {
            rest.Subtract(part);
            quotient.L[bit / 32] |= uint32_t{1} << (bit % 32);
        }
    }
    const int length = quotient.BitLength();
    u128 sig = detail::Top128(quotient, length);
    if (!rest.IsZero()) sig |= 1;
    return detail::RoundPack(sign, Bias + length - 1 - shift, sig);
}

}  // namespace fpu
