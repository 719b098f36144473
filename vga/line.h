// Line drawing straight into the window, with 16-bit offset wrap and no clipping.
#pragma once

#include <cstdint>

// The pixels from (x1, y1) to (x2, y2), both ends included, one per step along the longer
// axis, stepped on the window offset, which wraps; no engine field.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
