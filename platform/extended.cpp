// The square root of the software 80-bit type: the integer square root of
// the significand, widened to 128 bits, rounded once.
#include "platform/extended.h"

#include <cmath>

namespace fpu {

namespace {

// floor(sqrt(r)) for r in [2^126, 2^128): a double's estimate of 53 bits,
// one Newton step (its correction is a few thousand, computed in double),
// then the last unit settled exactly.
uint64_t IntegerSqrt(u128 r) {
    const double estimate = std::sqrt(static_cast<double>(static_cast<uint64_t>(r >> 64))) * 0x1p32;
    uint64_t y = estimate >= 0x1p64 ? ~uint64_t{0} : static_cast<uint64_t>(estimate);
    // r - y^2 is below 2^77 in magnitude: two doubles carry it exactly enough.
    const u128 square = u128{y} * y;
    const bool below = square > r;
    const u128 gap = below ? square - r : r - square;
    const double g = static_cast<double>(static_cast<uint64_t>(gap >> 64)) * 0x1p64 +
                     static_cast<double>(static_cast<uint64_t>(gap));
    const auto step = static_cast<uint64_t>(g / (2.0 * static_cast<double>(y)));
    y = below ? y - step : (y + step < y ? ~uint64_t{0} : y + step);
    while (u128{y} * y > r) --y;
    while (y < ~uint64_t{0} && u128{y + 1} * (y + 1) <= r) ++y;
    return y;
}

}  // namespace

Extended Sqrt(Extended x) {
    if (IsUnsupported(x)) return Indefinite;
    if (IsNaN(x)) return detail::Quiet(x);
    if (x.Significand == 0) return x;  // +0 and -0 are their own roots
    if (SignOf(x)) return Indefinite;
    if (IsInf(x)) return x;
    const detail::Unpacked u = detail::Normalize(x);
    // x = Mant * 2^t; widen the significand by an even power so that the
    // root has 64 bits: r = Mant * 2^s with s 63 or 64.
    const int32_t t = u.Exp - Bias - 63;
    const int s = (t - 63) % 2 == 0 ? 63 : 64;
    const u128 r = u128{u.Mant} << s;
    uint64_t root = IntegerSqrt(r);
    const u128 rest = r - u128{root} * root;
    // No root of an integer lies exactly halfway between two integers, so
    // it rounds up exactly when r > root^2 + root.
    if (rest > root) ++root;  // never carries: r < 2^128 - 2^64
    const int32_t exp = (t - s) / 2 + Bias + 63;
    return detail::Pack(false, static_cast<uint32_t>(exp), root);
}

}  // namespace fpu
