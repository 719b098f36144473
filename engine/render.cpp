// Projection and frame rendering: the pending move, a one-point perspective
// towards the screen centre, and each quad drawn in slot order as a filled
// polygon, as four edges, or both, shaded by depth. No sorting, no culling,
// no clipping: corners off the screen are clamped to the screen box.
#include "engine/render.h"

#include <algorithm>

#include "engine/kernels.h"
#include "engine/state.h"
#include "platform/arith.h"
#include "platform/pc.h"
#include "vga/framebuffer.h"
#include "vga/line.h"
#include "vga/palette.h"

namespace {

// The screen box of the clamps: one past the last column and row included.
// Quirk: screen-box-one-past
inline constexpr int16_t BoxRight = 320;
inline constexpr int16_t BoxBottom = 200;

void ClampPoint(int16_t& x, int16_t& y) {
    if (x > BoxRight) x = BoxRight;
    if (x < 0) x = 0;
    if (y > BoxBottom) y = BoxBottom;
    if (y < 0) y = 0;
}

// The corner lists of the frame being drawn, one a quad, from the first,
// and their shades.
std::array<ProjectedQuad, MaxQuads> FrameQuads;
std::array<QuadShades, MaxQuads> FrameShades;

// How many quads from slot 1 on QuadWanted(bound) takes: first slots
// 1, 5, 9 ... below bound and within the storage.
int QuadsBelow(uint16_t bound) {
    if (bound < 2) return 0;
    return std::min((bound - 2) / 4 + 1, MaxQuads);
}

// Whether the quad at VertexIndex is drawn: first slot below the bound, in
// 16-bit unsigned terms. The bound is not compared with VertexCount; a quad
// past the storage is never read.
bool QuadWanted(uint16_t bound) { return Engine.VertexIndex < bound && Engine.VertexIndex <= LastQuadStart; }

// QuadX/QuadY := the projected corners of the quad at VertexIndex; returns
// its shades.
const QuadShades& TakeQuad() {
    EngineState& e = Engine;
    const int k = (e.VertexIndex - 1) / 4;
    const ProjectedQuad& p = FrameQuads[k];
    for (int c = 0; c < 4; ++c) {
        e.QuadX[c + 1] = p.X[c];
        e.QuadY[c + 1] = p.Y[c];
    }
    return FrameShades[k];
}

Corners QuadCorners() {
    const auto& x = Engine.QuadX;
    const auto& y = Engine.QuadY;
    return {Point{x[1], y[1]}, Point{x[2], y[2]}, Point{x[3], y[3]}, Point{x[4], y[4]}};
}

// The pending move of this frame, applied once: to the centre whenever
// MoveCenter is set, to the vertices only when it is not all zero.
void ApplyPendingMove() {
    EngineState& e = Engine;
    const Move3 m = e.PendingMove;
    if (e.MoveCenter) {
        Vec3& c = e.ObjectCenter[e.CurrentObject];
        c.X = StoreFloat(static_cast<Real>(c.X) + m.DX);
        c.Y = StoreFloat(static_cast<Real>(c.Y) + m.DY);
        c.Z = StoreFloat(static_cast<Real>(c.Z) + m.DZ);
    }
    if (m.DX == 0.0f && m.DY == 0.0f && m.DZ == 0.0f) return;
    Kernels.MoveVertices(m.DX, m.DY, m.DZ);
}

// Slot j projected into (x, y); returns the depth it was projected at. A
// vertex at or behind the eye (the test is strict) is drawn as if it lay at
// -NearLimit, beyond the plane z = 0, not just in front of the eye. Kept on
// purpose, although no scene of the demo brings a vertex that near.
// Quirk: behind-eye-beyond-plane
float ProjectSlot(int j, int16_t& x, int16_t& y) {
    const EngineState& e = Engine;
    const float dy = StoreFloat(static_cast<Real>(e.ScreenCenterY) - e.VertY[j]);
    const float dx = StoreFloat(static_cast<Real>(e.ScreenCenterX) - e.VertX[j]);
    const Real view = e.ViewDistance;
    const float z = static_cast<Real>(e.VertZ[j]) > -view ? e.VertZ[j] : StoreFloat(-static_cast<Real>(e.NearLimit));
    const float factor = StoreFloat((view + z) / view);
    // Only the low 16 bits are kept, before any clamp: a vertex a hair in
    // front of the eye can land on the other side of the screen.
    // Quirk: projection-keeps-low-16-bits
    x = Low16(RoundToInt64(static_cast<Real>(e.ScreenCenterX) - dx / static_cast<Real>(factor)));
    y = Low16(RoundToInt64(static_cast<Real>(e.ScreenCenterY) - dy / static_cast<Real>(factor)));
    return z;
}

// The quads of this frame projected and shaded, before the first is drawn.
void ProjectFrame(uint16_t bound, bool fills, bool edges) {
    const int quads = QuadsBelow(bound);
    Kernels.ProjectQuads(quads, FrameQuads.data());
    if (fills || edges) Kernels.ShadeQuads(quads, FrameQuads.data(), fills, edges, FrameShades.data());
}

// The quad's corners clamped to the screen box, filled in color.
void FillClampedQuad(Corners corners, uint8_t color) {
    for (Point& p : corners) ClampPoint(p.x, p.y);
    FillPolygon(4, corners.data(), color);
}

}  // namespace

void ClearFrameQuads() {
    FrameQuads = {};
    FrameShades = {};
}

void reference::ProjectQuads(int quads, ProjectedQuad* out) {
    for (int k = 0; k < quads; ++k) {
        const int s = 4 * k + 1;
        for (int c = 0; c < 4; ++c) out[k].Depth = ProjectSlot(s + c, out[k].X[c], out[k].Y[c]);
    }
}

void reference::MoveVertices(float dx, float dy, float dz) {
    EngineState& e = Engine;
    const int last = LastPassSlot(e.VertexCount);
    for (int i = 1; i <= last; ++i) {
        e.VertX[i] = StoreFloat(static_cast<Real>(e.VertX[i]) + dx);
        e.VertY[i] = StoreFloat(static_cast<Real>(e.VertY[i]) + dy);
        e.VertZ[i] = StoreFloat(static_cast<Real>(e.VertZ[i]) + dz);
    }
}

uint8_t reference::FillShade(float z) {
    if (Engine.UseColorTable) return 0;
    return Low8(RoundToInt64((static_cast<Real>(z) + Engine.ShadeOffset) / Engine.ShadeDivisor));
}

uint8_t reference::EdgeShade(float z) {
    const float s = StoreFloat(static_cast<Real>(z) / Engine.ShadeDivisor);
    // The difference is rounded, not s alone: 253 - 2.5 gives 250 (to even).
    // Quirk: edge-color-wraps
    return Low8(RoundToInt64(static_cast<Real>(Engine.EdgeColor) - s));
}

void reference::ShadeQuads(int quads, const ProjectedQuad* in, bool fills, bool edges, QuadShades* out) {
    const EngineState& e = Engine;
    for (int k = 0; k < quads; ++k) {
        if (fills) out[k].Fill = FillShade(in[k].Depth);
        if (edges) {
            // Each edge is shaded by one vertex's own depth, unsubstituted:
            // edges 1-2, 2-3, 3-4 and 1-4 by slots 2, 3, 4 and 1.
            // Quirk: edge-shaded-by-own-vertex
            const int s = 4 * k + 1;
            out[k].Edge = {EdgeShade(e.VertZ[s + 1]), EdgeShade(e.VertZ[s + 2]), EdgeShade(e.VertZ[s + 3]),
                           EdgeShade(e.VertZ[s])};
        }
    }
}

void FillShadedQuad(Corners corners, uint8_t color, float z) {
    // Colours wrap modulo 256: a negative shade or one past 255 wraps.
    // Quirk: fill-color-wraps
    FillClampedQuad(corners, Low8(color + reference::FillShade(z)));
}

void DrawShadedEdge(int16_t x1, int16_t y1, int16_t x2, int16_t y2, float z) {
    DrawClampedLine(x1, y1, x2, y2, reference::EdgeShade(z));
}

void DrawClampedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    ClampPoint(x1, y1);
    ClampPoint(x2, y2);
    DrawLine(x1, y1, x2, y2, color);
}

void RenderFrame(uint16_t limit) {
    pc::CountRender();
    EngineState& e = Engine;
    // Quirk: quad-number-8-bits
    uint8_t q = 0;  // quad number of the frame; wraps, so quad 256 takes entry 0
    if (e.ClearEachFrame) ClearScreen(e.ClearColor);
    e.VertexIndex = 1;
    ApplyPendingMove();
    const auto& x = e.QuadX;
    const auto& y = e.QuadY;
    // Shaded by the depth of corner 4 alone, as substituted for the eye.
    // Quirk: fill-shaded-by-fourth-corner
    ProjectFrame(limit, e.FillPolygons, e.DrawEdges);
    while (QuadWanted(limit)) {
        const QuadShades& shades = TakeQuad();
        ++q;
        if (e.FillPolygons) {
            // Colours wrap modulo 256: a negative shade or one past 255 wraps.
            const uint8_t color = e.UseColorTable ? e.PolygonColors[q] : e.BaseColor;
            FillClampedQuad(QuadCorners(), Low8(color + shades.Fill));
        }
        if (e.DrawEdges) {
            DrawClampedLine(x[1], y[1], x[2], y[2], shades.Edge[0]);
            DrawClampedLine(x[2], y[2], x[3], y[3], shades.Edge[1]);
            DrawClampedLine(x[3], y[3], x[4], y[4], shades.Edge[2]);
            // The closing edge runs from corner 1 to corner 4, not back from 4 to 1.
            // Quirk: closing-edge-one-to-four
            DrawClampedLine(x[1], y[1], x[4], y[4], shades.Edge[3]);
        }
        e.VertexIndex = AddU16(e.VertexIndex, 4);
    }
    e.PendingMove = {0.0f, 0.0f, 0.0f};
}

void RenderGreyFrame() {
    pc::CountRender();
    EngineState& e = Engine;
    if (e.ClearEachFrame) ClearScreen(0);
    // Quirk: grey-palette-every-frame
    SetGreyPalette();  // every frame, cleared or not
    e.VertexIndex = 1;
    ApplyPendingMove();
    const auto& x = e.QuadX;
    const auto& y = e.QuadY;
    ProjectFrame(e.VertexCount, e.FillPolygons, false);
    while (QuadWanted(e.VertexCount)) {
        const QuadShades& shades = TakeQuad();
        // Fill and edges exclude each other here, unlike RenderFrame.
        // Quirk: grey-fill-or-edges
        if (e.FillPolygons) {
            FillClampedQuad(QuadCorners(), Low8(e.BaseColor + shades.Fill));
        } else if (e.DrawEdges) {
            DrawClampedLine(x[1], y[1], x[2], y[2], e.EdgeColor);
            DrawClampedLine(x[2], y[2], x[3], y[3], e.EdgeColor);
            DrawClampedLine(x[3], y[3], x[4], y[4], e.EdgeColor);
            DrawClampedLine(x[1], y[1], x[4], y[4], e.EdgeColor);
        }
        e.VertexIndex = AddU16(e.VertexIndex, 4);
    }
    e.PendingMove = {0.0f, 0.0f, 0.0f};
}
