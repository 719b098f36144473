// Line drawing straight into the window, with 16-bit offset wrap and no clipping.
#pragma once

#include <cstdint>

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
