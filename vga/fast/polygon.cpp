// The edge walk's and the span fill's shortcuts: edges walked run by run
// (flat) or from the first wanted row (steep) instead of point by point,
// rows filled by block fills and short blended stores, and a polygon drawn
// into one band of the window, its edges walked for that band's rows alone.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/arith.h"
#include "platform/drawing_threads.h"
#include "platform/pc.h"
#include "vga/fast/block_fill.h"
#include "vga/fast/hand_over.h"
#include "vga/fast/raster.h"
#include "vga/fast/reciprocal.h"
#include "vga/framebuffer.h"
#include "vga/polygon.h"
#include "vga/sign.h"

namespace fast {

namespace {

// The edge tables of the drawing threads (the program's thread has
// EdgeTable): each walks its polygons' edges into its own.
struct BandEdgeTables {
    std::array<std::array<EdgeRow, EdgeRows>, pc::MaxDrawers - 1> Later;
};
BandEdgeTables BandEdges;

// Where a walk records its points: a table, and the rows top to bottom of
// it that are wanted; points on other rows are passed over.
struct EdgeRecord {
    EdgeRow* rows;
    int16_t top, bottom;
};

// Merges the extremes of one row's points into the table; rows not wanted
// (off the screen, or another thread's) are skipped, but the walk that
// found them goes on.
void RecordRun(const EdgeRecord& into, int16_t y, int16_t least, int16_t greatest) {
    if (y < into.top || y > into.bottom) return;
    EdgeRow& row = into.rows[y];
    // Both stored every time: a select, not a branch the data decides.
    row.XMin = std::min(row.XMin, least);
    row.XMax = std::max(row.XMax, greatest);
}

// The reference's walk (reference::TraceEdge), one point at a time, with
// the 16-bit signed error and coordinates that wrap, into the wanted rows.
// Only edges beyond what the error can follow come here; the others take the
// shortcuts below, which visit the same points.
void WalkStepByStep(const EdgeRecord& into, int16_t x, int16_t y, int16_t sx, int16_t sy, int16_t major, int16_t minor,
                    bool steep) {
    const int16_t axialX = steep ? int16_t{0} : sx;
    const int16_t axialY = steep ? sy : int16_t{0};
    int16_t err = 0;
    for (uint32_t count = LowU16(Add16(major, 1)); count > 0; --count) {
        RecordRun(into, y, x, x);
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

// A flat edge that walks exactly. x runs straight from x1 to x2, and point
// i lies d(i) = floor(i*minor/major) rows on (the error after i steps is
// i*minor - d(i)*major, in [0, major)). So row k holds one run of points,
// from s(k) = ceil(k*major/minor) up to s(k+1) - 1, whose ends are its
// extremes; the last row holds point major alone, as s(minor) = major.
// With major = whole*minor + extra and debt = s(k)*minor - k*major in
// [0, minor), the next run is whole + 1 points long when debt < extra and
// whole points otherwise, the debt going down by extra (and up by minor with
// the longer run): every run's length without a division or a step per point.
void WalkFlat(const EdgeRecord& into, int16_t x1, int16_t y1, int16_t sx, int16_t sy, int32_t major, int32_t minor) {
    if (minor == 0) {  // a horizontal edge: one run
        const int32_t x2 = x1 + sx * major;
        RecordRun(into, y1, Low16(std::min<int32_t>(x1, x2)), Low16(std::max<int32_t>(x1, x2)));
        return;
    }
    // Only the rows wanted, k from first to last: row k's run starts at
    // point s(k), with debt s(k)*minor - k*major (one division, where the
    // edge starts above the wanted rows).
    const int32_t first = std::max<int32_t>(0, sy > 0 ? into.top - int32_t{y1} : int32_t{y1} - into.bottom);
    const int32_t last = std::min<int32_t>(minor, sy > 0 ? into.bottom - int32_t{y1} : int32_t{y1} - into.top);
    if (first > last) return;
    const int32_t start = first == 0 ? 0 : (first * major + minor - 1) / minor;
    // Most edges are a few rows: their quotient comes from a multiply by
    // the row count's reciprocal (vga/fast/reciprocal.h; major < 2^15 < 2^25).
    const auto whole = static_cast<int32_t>(
        minor <= int32_t{ReciprocalDivisors} ? DivideSmall(static_cast<uint32_t>(major), static_cast<uint32_t>(minor))
                                             : static_cast<uint32_t>(major / minor));
    const int32_t extra = major - whole * minor;
    int32_t debt = start * minor - first * major;
    int32_t x = x1 + sx * start;
    int16_t y = Low16(y1 + sy * first);  // between y1 and y2: no wrap
    for (int32_t k = first; k < std::min(minor, last + 1); ++k) {
        debt -= extra;
        const int32_t longer = debt < 0 ? 1 : 0;
        const int32_t run = whole + longer;
        debt += minor & -longer;
        const int32_t end = x + sx * (run - 1);
        RecordRun(into, y, Low16(std::min(x, end)), Low16(std::max(x, end)));
        x = end + sx;
        y = Low16(y + sy);
    }
    if (last == minor) RecordRun(into, y, Low16(x), Low16(x));
}

// A steep edge that walks exactly: point i lies on row y1 + i*sy, one row
// each, and has taken floor(i*minor/major) diagonal steps, so the walk can
// start at the first point on a wanted row and stop at the last. The error
// is plain int32 (it stays in [0, major)) and its diagonal step a mask.
void WalkSteep(const EdgeRecord& into, int16_t x1, int16_t y1, int16_t sx, int16_t sy, int32_t major, int32_t minor) {
    const int32_t toTop = sy > 0 ? into.top - int32_t{y1} : int32_t{y1} - into.top;
    const int32_t toBottom = sy > 0 ? into.bottom - int32_t{y1} : int32_t{y1} - into.bottom;
    const int32_t first = std::max(int32_t{0}, std::min(toTop, toBottom));
    const int32_t last = std::min(major, std::max(toTop, toBottom));
    if (first > last) return;
    if (minor == 0) {
        // A vertical edge: one column over a block of rows, taken in any order.
        const int32_t top = std::min(y1 + sy * first, y1 + sy * last);
        const int32_t bottom = std::max(y1 + sy * first, y1 + sy * last);
        for (int32_t y = top; y <= bottom; ++y) {
            into.rows[y].XMin = std::min(into.rows[y].XMin, x1);
            into.rows[y].XMax = std::max(into.rows[y].XMax, x1);
        }
        return;
    }
    // An edge that starts on the screen (the usual case) needs no division.
    const int32_t covered = first * minor;
    int32_t err = first == 0 ? 0 : covered % major;
    int16_t x = first == 0 ? x1 : Low16(x1 + sx * (covered / major));
    int32_t y = y1 + sy * first;
    for (int32_t i = first; i <= last; ++i) {
        EdgeRow& row = into.rows[y];
        row.XMin = std::min(row.XMin, x);
        row.XMax = std::max(row.XMax, x);
        err += minor;
        const int32_t diagonal = err >= major ? 1 : 0;
        err -= major & -diagonal;
        x = Low16(x + (sx & -diagonal));
        y += sy;
    }
}

// Fills rows ymin to ymax of the screen from their table entries. Every
// span lies on the screen (rows 0-199, columns 0-319 after the clip), so its
// window offsets never wrap and it is stored straight from its start: the
// very bytes FillSpan would store, without its call and its wrap test. Most
// rows are a few bytes, and when the 16 bytes from the start of one lie in
// the band (always but at a band's last row) they are one blended store.
// Spans that meet end to start (one to column 319, the next row's from
// column 0) are one stretch of the window and go out as one fill. Without
// a band given, the window is asked for at the first span, as FillSpan
// would, and the band is the whole of it.
void FillRows(const EdgeRow* table, int16_t ymin, int16_t ymax, uint8_t color, const pc::WindowBand* given) {
    pc::WindowBand band{};
    if (given != nullptr) band = *given;
    int32_t runStart = 0;  // window offset of the pending stretch
    int32_t runEnd = -1;   // just past it
    auto flush = [&] {
        if (runEnd <= runStart) return;
        if (band.Window == nullptr) {
            uint8_t* window = pc::SegmentMemory(VideoSegment);
            if (window == nullptr) return;
            band = pc::WholeWindow(window);
        }
        const auto length = static_cast<uint32_t>(runEnd - runStart);
        if (length <= 16 && static_cast<uint32_t>(runStart) + 16 <= band.Last) {
            FillShortSpan(band.Window + runStart, color, length);
        } else {
            FillBytes(band.Window + runStart, color, length);
        }
    };
    for (int16_t y = ymin; y <= ymax; ++y) {
        int16_t least = table[y].XMin;
        int16_t greatest = table[y].XMax;
        // Only an edge too long for the walk's 16-bit error can miss a row;
        // filling its marker would give a span of 65,216 bytes.
        if (least == NoXMin && greatest == NoXMax) continue;
        if (least < 0) least = 0;
        if (greatest > LastColumn) greatest = LastColumn;
        // Never negative here: a row left or right of the screen comes out at length 0.
        const int32_t length = greatest - least + 1;
        if (length == 0) continue;
        const int32_t start = 320 * int32_t{y} + least;
        if (start != runEnd) {
            flush();
            runStart = start;
        }
        runEnd = start + length;
    }
    flush();
}

void Trace(const EdgeRecord& into, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int16_t dx = Sub16(x2, x1);
    const int16_t dy = Sub16(y2, y1);
    const int16_t sx = Sign16(dx);
    const int16_t sy = Sign16(dy);
    // Strict, as in the line drawer: with |dx| = |dy| x stays the major axis.
    const bool steep = Abs16(dx) < Abs16(dy);
    const int16_t major = steep ? Abs16(dy) : Abs16(dx);
    const int16_t minor = steep ? Abs16(dx) : Abs16(dy);
    // The walk is exact when its signed 16-bit error cannot overflow (it
    // stays below major, so major + minor must fit) and neither difference
    // wrapped: it then ends on (x2, y2) with coordinates that never wrap.
    const bool exact =
        major >= 0 && minor >= 0 && int32_t{major} + minor <= 32768 && int32_t{x2} - x1 == dx && int32_t{y2} - y1 == dy;
    if (!exact) {
        WalkStepByStep(into, x1, y1, sx, sy, major, minor, steep);
    } else if (steep) {
        WalkSteep(into, x1, y1, sx, sy, major, minor);
    } else {
        WalkFlat(into, x1, y1, sx, sy, major, minor);
    }
}

}  // namespace

EdgeRow* EdgeTableOf(unsigned drawer) { return drawer == 0 ? EdgeTable : BandEdges.Later[drawer - 1].data(); }

void ClearBandEdges() {
    pc::Drawing.Finish();  // the threads' own: nothing of theirs may still be walking
    BandEdges = {};
}

// EdgeTable is the program thread's own, also while drawing threads draw:
// theirs are tables of their own.
void TraceEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { Trace({EdgeTable, 0, LastRow}, x1, y1, x2, y2); }

namespace {

// A polygon's corners, as many as a quad has; and how many of them it has.
struct PolygonArgs {
    Point Corners[4];
    uint8_t Count;
    uint8_t Color;
};

// The polygon's rows that lie in the band (every row without one), each
// drawing thread with its own edge table: a row's span lies in the band
// of its row.
void Fill(uint16_t n, const Point* points, uint8_t color, const pc::WindowBand* band) {
    int16_t ymin = points[0].y;
    int16_t ymax = points[0].y;
    for (uint16_t i = 0; i < n; ++i) {
        if (points[i].y < ymin) ymin = points[i].y;
        if (points[i].y > ymax) ymax = points[i].y;
    }
    EdgeRecord into{EdgeTable, 0, LastRow};
    if (band != nullptr) {
        into.top = static_cast<int16_t>(std::min<uint32_t>((band->First + 319) / 320, LastRow + 1));
        into.bottom = static_cast<int16_t>(std::min<uint32_t>(band->Last / 320, LastRow + 1) - 1);
        into.rows = EdgeTableOf(band->Drawer);
    }
    const auto walkEdges = [&] {
        for (uint16_t i = 0; i + 1 < n; ++i) Trace(into, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        Trace(into, points[n - 1].x, points[n - 1].y, points[0].x, points[0].y);
    };
    if (ymin > LastRow || ymax < 0) return;  // the reference's early return: nothing walked
    if (ymin > into.bottom || ymax < into.top) {
        // On the screen but not in the band: nothing of it is filled here.
        // Its edges are still walked into the band's rows, as the
        // reference walks them into its table: an edge too long for the
        // walk's 16-bit error, or whose difference wraps, passes rows
        // beyond its ends. Only a band's polygon comes here, from a call
        // that reaches no row of the band.
        walkEdges();
        return;
    }
    if (ymin < into.top) ymin = into.top;
    if (ymax > into.bottom) ymax = into.bottom;

    for (int16_t y = ymin; y <= ymax; ++y) into.rows[y] = {NoXMin, NoXMax};
    walkEdges();

    FillRows(into.rows, ymin, ymax, color, band);
}

void FillHandedOver(const pc::WindowBand& band, const PolygonArgs& a) { Fill(a.Count, a.Corners, a.Color, &band); }

// A polygon stores only into its rows on the screen: from its least to its
// greatest y, clipped to rows 0 to 199.
Reach PolygonReach(const PolygonArgs& a) {
    int32_t ymin = a.Corners[0].y;
    int32_t ymax = a.Corners[0].y;
    for (uint8_t i = 1; i < a.Count; ++i) {
        ymin = std::min<int32_t>(ymin, a.Corners[i].y);
        ymax = std::max<int32_t>(ymax, a.Corners[i].y);
    }
    if (ymin > LastRow || ymax < 0) return Nowhere;
    return {static_cast<uint32_t>(320 * std::max(ymin, 0)),
            static_cast<uint32_t>(320 * std::min<int32_t>(ymax, LastRow) + LastColumn)};
}

}  // namespace

void PolygonInBand(const pc::WindowBand& band, uint16_t n, const Point* points, uint8_t color) {
    if (n >= 3) Fill(n, points, color, &band);
}

void FillPolygon(uint16_t n, const Point* points, uint8_t color) {
    if (n < 3) return;
    if (pc::Drawing.Running()) {
        // A quad is shared with the drawing threads. Anything else (more
        // corners) is filled here in the whole window, once they are done.
        if (n <= 4) {
            PolygonArgs args{};
            std::copy(points, points + n, args.Corners);
            args.Count = static_cast<uint8_t>(n);
            args.Color = color;
            DrawOrHandOver<PolygonArgs, FillHandedOver, PolygonReach>(VideoSegment, args);
            return;
        }
        pc::Drawing.Finish();
    }
    Fill(n, points, color, nullptr);
}

}  // namespace fast
