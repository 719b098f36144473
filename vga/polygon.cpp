// Polygon filling by a per-row span table: every edge is walked with the line
// drawer's stepping, each row keeps its leftmost and rightmost x, and each
// row is filled as one span clipped to the screen.
#include "vga/polygon.h"

#include "platform/arith.h"
#include "vga/framebuffer.h"
#include "vga/sign.h"

EdgeRow EdgeTable[EdgeRows];  // scratch of one FillPolygon call; rows outside its range stay stale

namespace {

constexpr int16_t LastRow = EdgeRows - 1;
constexpr int16_t LastColumn = 319;
// A row no edge has reached yet: any point lowers XMin and raises XMax.
constexpr int16_t NoXMin = 320;
constexpr int16_t NoXMax = -1;

}  // namespace

void TraceEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int16_t dx = Sub16(x2, x1);
    const int16_t dy = Sub16(y2, y1);
    const int16_t sx = Sign16(dx);
    const int16_t sy = Sign16(dy);
    int16_t major = Abs16(dx);
    int16_t minor = Abs16(dy);
    int16_t axialX = sx;
    int16_t axialY = 0;
    if (Abs16(dx) < Abs16(dy)) {
        major = Abs16(dy);
        minor = Abs16(dx);
        axialX = 0;
        axialY = sy;
    }

    int16_t x = x1;
    int16_t y = y1;
    // Signed 16-bit, unlike the line drawer's unsigned one: the same points
    // for every edge of up to 16,384 pixels along each axis.
    int16_t err = 0;
    for (uint32_t count = uint32_t{LowU16(Add16(major, 1))}; count > 0; --count) {
        if (y >= 0 && y <= LastRow) {
            EdgeRow& row = EdgeTable[y];
            if (x < row.XMin) row.XMin = x;
            if (x > row.XMax) row.XMax = x;
        }
        err = Add16(err, minor);
        if (err >= major) {
            err = Sub16(err, major);
            x = Add16(x, sx);
            y = Add16(y, sy);
        } else {
            x = Add16(x, axialX);
            y = Add16(y, axialY);
        }
    }
}

void FillPolygon(uint16_t n, const Point* points, uint8_t color) {
    if (n < 3) return;
    int16_t ymin = points[0].y;
    int16_t ymax = points[0].y;
    for (uint16_t i = 0; i < n; ++i) {
        if (points[i].y < ymin) ymin = points[i].y;
        if (points[i].y > ymax) ymax = points[i].y;
    }
    if (ymin > LastRow || ymax < 0) return;
    if (ymin < 0) ymin = 0;
    if (ymax > LastRow) ymax = LastRow;

    for (int16_t y = ymin; y <= ymax; ++y) EdgeTable[y] = {NoXMin, NoXMax};
    for (uint16_t i = 0; i + 1 < n; ++i) TraceEdge(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    TraceEdge(points[n - 1].x, points[n - 1].y, points[0].x, points[0].y);

    for (int16_t y = ymin; y <= ymax; ++y) {
        EdgeRow& row = EdgeTable[y];
        // Only an edge too long for the walk's 16-bit error can miss a row;
        // filling its marker would give a span of 65,216 bytes.
        if (row.XMin == NoXMin && row.XMax == NoXMax) continue;
        if (row.XMin < 0) row.XMin = 0;
        if (row.XMax > LastColumn) row.XMax = LastColumn;
        // Never negative here: a row left or right of the screen comes out at length 0.
        FillSpan(row.XMin, y, LowU16(row.XMax - row.XMin + 1), color);
    }
}
