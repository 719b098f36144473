// Line drawing straight into the window: an integer stepper on the window
// offset itself, with no clipping; off-screen pixels wrap through the window.
#include "vga/line.h"

#include "platform/arith.h"
#include "platform/pc.h"
#include "vga/framebuffer.h"
#include "vga/sign.h"

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    uint8_t* window = pc::SegmentMemory(VideoSegment);
    if (window == nullptr) return;  // no window before InitVga
    const int16_t dx = Sub16(x2, x1);
    const int16_t dy = Sub16(y2, y1);
    const int16_t sx = Sign16(dx);
    const int16_t sy = Sign16(dy);
    const int16_t rowStep = Low16(320 * int32_t{sy});
    int16_t major = Abs16(dx);
    int16_t minor = Abs16(dy);
    int16_t axialStep = sx;
    // Strict: with |dx| = |dy| x stays the major axis.
    if (Abs16(dx) < Abs16(dy)) {
        major = Abs16(dy);
        minor = Abs16(dx);
        axialStep = rowStep;
    }
    const int16_t diagonalStep = Add16(sx, rowStep);
    const uint16_t majorU = LowU16(major);
    const uint16_t minorU = LowU16(minor);

    uint16_t offset = AddU16(LowU16(x1), 320 * int32_t{y1});
    uint16_t err = 0;  // starts at 0, not major/2: runs end on the ideal line rather than centre on it
    for (uint32_t count = uint32_t{majorU} + 1; count > 0; --count) {
        window[offset] = color;
        err = AddU16(err, minorU);
        if (err < majorU) {
            offset = AddU16(offset, axialStep);
        } else {
            err = AddU16(err, -int32_t{majorU});
            offset = AddU16(offset, diagonalStep);
        }
    }
}
