// Sign and absolute value of 16-bit register values, shared by the line
// drawer and the polygon edge walker so both step the same way.
#pragma once

#include <cstdint>

#include "platform/arith.h"

// -1, 0 or 1 as v is negative, zero or positive; written as arithmetic on
// the two comparisons so that it compiles to no branch (the sign of a line
// or an edge is anybody's guess).
inline constexpr int16_t Sign16(int16_t v) { return static_cast<int16_t>((v > 0) - (v < 0)); }

// As the CPU's NEG: -32768 stays -32768, the only value with no 16-bit
// absolute value; callers keep their differences away from it.
// Also written without a branch: v's sign bits flip it and add the one.
inline constexpr int16_t Abs16(int16_t v) {
    const int32_t sign = v < 0 ? -1 : 0;
    return Low16((int32_t{v} ^ sign) - sign);
}

// a when pick holds, else b: a mask rather than a branch, for choices the
// data makes afresh every time (which axis of a line leads).
inline constexpr int16_t Select16(bool pick, int16_t a, int16_t b) {
    const int32_t mask = -int32_t{pick};
    return Low16((int32_t{a} & mask) | (int32_t{b} & ~mask));
}
