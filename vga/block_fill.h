// Filling a stretch of the window with one colour: what the polygon rows,
// the spans and the flat lines all come down to, most of them a few bytes.
#pragma once

#include <cstdint>
#include <cstring>

// Stores color in the n bytes from p on, and in no other byte. Up to 32
// bytes go out as a pair of stores from each end that meet or overlap in
// the middle: together they cover exactly [p, p + n), every byte with the
// same colour, so the overlap is harmless and the result is the loop's. That
// spares the library call most polygon rows (8 bytes or so) would pay for.
inline void FillBytes(uint8_t* p, uint8_t color, uint32_t n) {
    const uint64_t eight = 0x0101010101010101u * color;
    if (n >= 8) {
        if (n > 32) {
            std::memset(p, color, n);
        } else if (n > 16) {
            std::memcpy(p, &eight, 8);
            std::memcpy(p + 8, &eight, 8);
            std::memcpy(p + n - 16, &eight, 8);
            std::memcpy(p + n - 8, &eight, 8);
        } else {
            std::memcpy(p, &eight, 8);
            std::memcpy(p + n - 8, &eight, 8);
        }
    } else if (n >= 4) {
        const auto four = static_cast<uint32_t>(eight);
        std::memcpy(p, &four, 4);
        std::memcpy(p + n - 4, &four, 4);
    } else if (n >= 2) {
        const auto two = static_cast<uint16_t>(eight);
        std::memcpy(p, &two, 2);
        std::memcpy(p + n - 2, &two, 2);
    } else if (n == 1) {
        *p = color;
    }
}
