// Polygon filling by a per-row span table, clipped to the screen.
#pragma once

#include <cstdint>

struct Point {
    int16_t x, y;
};

struct EdgeRow {
    int16_t XMin, XMax;
};

inline constexpr int EdgeRows = 200;
extern EdgeRow EdgeTable[EdgeRows];

void FillPolygon(uint16_t n, const Point* points, uint8_t color);
void TraceEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
