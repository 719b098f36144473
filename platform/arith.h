// How the PC computes: an FPU that evaluates in 80-bit extended precision and
// stores 32-bit floats, integer conversion that rounds halves to even, and
// 16-bit registers that wrap. Every module uses these instead of re-deriving them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// An expression of the FPU: 80-bit extended precision on this machine.
using Real = long double;

static_assert(std::numeric_limits<Real>::digits == 64, "needs the x87 80-bit extended type");

// Extended-precision constants, as the FPU loads them.
inline constexpr Real Pi = 3.14159265358979323846264338327950288L;
inline constexpr Real TwoPi = 2 * Pi;
inline constexpr Real HalfPi = Pi / 2;
inline constexpr Real ThreeHalfPi = 3 * Pi / 2;

// Rounding an expression into a 32-bit float field.
inline float StoreFloat(Real x) { return static_cast<float>(x); }

// Conversion to an integer: nearest, halves to even (the FPU's default mode).
// A value beyond 2^62 (or not a number) has no integer here; it gives
// the FPU's "integer indefinite", the lowest 64-bit value, instead of reaching
// an undefined C++ conversion.
inline int64_t RoundToInt64(Real x) {
    constexpr Real limit = 0x1p62L;  // far beyond any coordinate, well inside int64
    if (!(std::fabs(x) < limit)) return std::numeric_limits<int64_t>::min();
#if defined(__x86_64__) || defined(__i386__)
    // The FPU's own store of an integer, in its current rounding mode
    // (nearest, halves to even), without a library call.
    int64_t n;
    asm("fistpll %0" : "=m"(n) : "t"(x) : "st");
    return n;
#else
    return std::llrint(x);  // the current rounding mode: nearest, halves to even
#endif
}

// The low 16 bits, as a signed or unsigned 16-bit value.
inline constexpr int16_t Low16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}
inline constexpr uint16_t LowU16(int64_t v) {
    return static_cast<uint16_t>(static_cast<uint64_t>(v));
}

// The low 8 bits: colours wrap modulo 256.
inline constexpr uint8_t Low8(int64_t v) {
    return static_cast<uint8_t>(static_cast<uint64_t>(v));
}

// 16-bit register arithmetic, wrapping as the CPU does.
inline constexpr int16_t Add16(int16_t a, int16_t b) {
    return Low16(static_cast<int32_t>(a) + b);
}
inline constexpr int16_t Sub16(int16_t a, int16_t b) {
    return Low16(static_cast<int32_t>(a) - b);
}
inline constexpr uint16_t AddU16(uint16_t a, int32_t b) {
    return LowU16(static_cast<int64_t>(a) + b);
}
