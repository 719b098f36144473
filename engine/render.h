// Projection and frame rendering: each quad projected towards the screen
// centre and drawn filled, as edges or both, shaded by depth.
#pragma once

#include <array>
#include <cstdint>

#include "vga/polygon.h"

using Corners = std::array<Point, 4>;

void RenderFrame(uint16_t limit);
void RenderGreyFrame();
void FillShadedQuad(Corners corners, uint8_t color, float z);
void DrawShadedEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2, float z);
void DrawClampedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
