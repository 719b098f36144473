// The parametric surface of the first scene: 20 rows of 6 quads, each
// corner computed by SurfacePoint from two angles and rounded to whole
// screen units.
#include "meshes/surface.h"

#include <cmath>

#include "engine/state.h"
#include "platform/arith.h"
#include "platform/called_once.h"

namespace {

// The offsets fixed inside SurfacePoint; they equal the only call's centre.
inline constexpr Real OffsetX = 320.0_real;
inline constexpr Real OffsetY = 240.0_real;

// The parameter steps as the loops hold them: 1.25600004196167 and
// 0.3141592741012573.
inline constexpr float StepS = 1.256f;
const float StepT = StoreFloat(Pi / 10);
// The bounds differ on purpose: 2 pi lets a sixth column of S through
// (6.28000020980835), which 6.28 would stop; 6.28 stops T after 20 rows.
// Quirk: surface-sixth-column
inline constexpr Real BoundS = TwoPi;
inline constexpr Real BoundT = 6.28_real;

// The arguments of every call BuildSurface makes.
inline constexpr int16_t CallCenterX = 320, CallCenterY = 240, CallCenterZ = 50, CallRadius = 100;

// The nearest integer (halves to even) as a 32-bit integer, held in a float.
float WholeNumber(Real x) {
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(RoundToInt64(x))));
    return static_cast<float>(n);
}

}  // namespace

void SurfacePoint(float S, float T, float& X, float& Y, float& Z, int16_t CenterX, int16_t CenterY, int16_t CenterZ,
                  int16_t Radius) {
    const Real sinT = Sin(static_cast<Real>(T));
    const float a1 = StoreFloat(Radius * sinT + OffsetX);
    const float a2 = StoreFloat(Radius * Cos(static_cast<Real>(T)) + OffsetY);
    const float d1 = StoreFloat(static_cast<Real>(CenterX) - a1);
    const float d2 = StoreFloat(static_cast<Real>(CenterY) - a2);
    X = WholeNumber(CenterX + Sin(static_cast<Real>(S)) * d1);
    Y = WholeNumber(CenterY + Cos(static_cast<Real>(S)) * d2);
    Z = WholeNumber(CenterZ + Radius * sinT);
}

namespace {

void SurfaceCorner(int slot, float S, float T) {
    EngineState& e = Engine;
    SurfacePoint(S, T, e.VertX[slot], e.VertY[slot], e.VertZ[slot], CallCenterX, CallCenterY, CallCenterZ, CallRadius);
}

}  // namespace

NK3D_CALLED_ONCE void BuildSurface() {
    EngineState& e = Engine;
    uint16_t k = 1;
    float T = 0.0f;
    while (static_cast<Real>(T) < BoundT) {
        float S = 0.0f;
        while (static_cast<Real>(S) < BoundS) {
            const float T1 = StoreFloat(static_cast<Real>(T) + StepT);
            const float S1 = StoreFloat(static_cast<Real>(S) + StepS);
            SurfaceCorner(k, S, T);
            SurfaceCorner(k + 1, S, T1);
            SurfaceCorner(k + 2, S1, T1);
            SurfaceCorner(k + 3, S1, T);
            k = AddU16(k, 4);
            // Equal to S1, so neighbouring quads share their corners bit for bit.
            S = StoreFloat(static_cast<Real>(S) + StepS);
        }
        T = StoreFloat(static_cast<Real>(T) + StepT);
    }
    e.VertexCount = AddU16(k, -1);
}
