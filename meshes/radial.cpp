// The radial height mesh: rings stacked around the vertical axis X 160, Z 100,
// each corner as far from the axis as the heightmap sample it is given.
#include "meshes/radial.h"

#include <cmath>

#include "engine/state.h"
#include "platform/arith.h"
#include "platform/called_once.h"

namespace {

constexpr int16_t AxisX = 160;
constexpr int16_t AxisZ = 100;
constexpr int16_t LowestLevel = 100;
constexpr int16_t RingHeight = 10;

// The sample of a cell; cells past the store (only reached by grids the demo
// never builds) read as 0.
int16_t Sample(int32_t cell) { return cell >= 0 && cell < HeightMapCells ? Engine.HeightMap[cell] : 0; }

void PutCorner(uint16_t k, int32_t cell, float angle, int16_t y) {
    const int16_t radius = Sample(cell);
    PolarPoint(AxisX, AxisZ, radius, radius, angle, Engine.VertX[k], Engine.VertZ[k]);
    Engine.VertY[k] = StoreFloat(y);
}

}  // namespace

void PolarPoint(int16_t CenterX, int16_t CenterZ, int16_t RadiusX, int16_t RadiusZ, float Angle, float& X, float& Z) {
    X = StoreFloat(CenterX + RadiusX * Sin(Real(Angle)));
    Z = StoreFloat(CenterZ + RadiusZ * Cos(Real(Angle)));
}

NK3D_CALLED_ONCE void BuildRadialMesh(uint16_t Sectors, uint16_t Rings) {
    uint16_t k = 1;
    // A turn of no steps has no sectors: nothing is built.
    if (Sectors == 0) {
        Engine.VertexCount = 0;
        return;
    }
    // The step is held in 32 bits and the angle summed in 32 bits, but the
    // bound is the 80-bit 2 pi: with 23 steps the sum falls just short of it
    // and every ring gets a 24th sector. Kept on purpose; the 960 vertices
    // the scene turns and draws depend on it.
    // Quirk: radial-24th-sector
    const float step = StoreFloat(TwoPi / Sectors);
    const int16_t top = Low16(LowestLevel + RingHeight * int32_t(Rings));
    // A mesh larger than the vertex arrays (never built by the demo) is cut
    // where they end.
    // Quirk: radial-stops-at-arrays-end
    uint16_t r = 1;
    for (int16_t y = LowestLevel; y < top && k <= LastBuiltQuadStart; y = Add16(y, RingHeight)) {
        float angle = 0.0f;
        uint16_t s = 1;
        while (Real(angle) < TwoPi && k <= LastBuiltQuadStart) {
            // Cells run on from ring to ring: the stride between rings equals
            // the steps of a turn, so the cells spiral upwards.
            const uint16_t i = LowU16((int32_t(r) - 1) * Sectors + s);
            const float angle2 = StoreFloat(Real(angle) + step);
            const int16_t y2 = Add16(y, RingHeight);
            PutCorner(k, i, angle, y);
            PutCorner(k + 1, i + 1, angle2, y);
            PutCorner(k + 2, i + 1 + Sectors, angle2, y2);
            PutCorner(k + 3, i + Sectors, angle, y2);
            angle = angle2;
            k += 4;
            ++s;
        }
        ++r;
    }
    Engine.VertexCount = k - 1;
}
