// Planar rotation: each vertex is held as a radius and an angle about the
// pivot in the plane of the turn; a turn adds to the angles and is written
// back to the two plane coordinates, the third never touched.
#include "engine/rotation.h"

#include <algorithm>
#include <cmath>

#include "engine/fast_paths.h"
#include "engine/shared_slots.h"
#include "engine/state.h"
#include "platform/arith.h"

void GetPlanePoint() {
    const int i = Engine.VertexIndex;
    if (i > LastVertexSlot) return;
    switch (Engine.RotationPlane) {
    case 1: Engine.PointU = Engine.VertX[i]; Engine.PointV = Engine.VertZ[i]; break;
    case 2: Engine.PointU = Engine.VertZ[i]; Engine.PointV = Engine.VertY[i]; break;
    case 3: Engine.PointU = Engine.VertX[i]; Engine.PointV = Engine.VertY[i]; break;
    default: break;
    }
}

void PutPlanePoint() {
    const int i = Engine.VertexIndex;
    if (i > LastVertexSlot) return;
    switch (Engine.RotationPlane) {
    case 1: Engine.VertX[i] = Engine.RotatedU; Engine.VertZ[i] = Engine.RotatedV; break;
    case 2: Engine.VertZ[i] = Engine.RotatedU; Engine.VertY[i] = Engine.RotatedV; break;
    case 3: Engine.VertX[i] = Engine.RotatedU; Engine.VertY[i] = Engine.RotatedV; break;
    default: break;
    }
}

namespace {

// The array that holds the U (or V) coordinate in the plane; none for plane 0.
float* PlaneArray(uint8_t plane, bool u) {
    switch (plane) {
    case 1: return u ? Engine.VertX.data() : Engine.VertZ.data();
    case 2: return u ? Engine.VertZ.data() : Engine.VertY.data();
    case 3: return u ? Engine.VertX.data() : Engine.VertY.data();
    default: return nullptr;
    }
}

// The plane and pivot of the turn. The three tests run in order and each
// one that holds overrides the last, so a centre component that is itself
// exactly 0 can pick another plane than the axis asks for. Kept on purpose,
// although no centre the demo's scenes turn about has a component of 0.
void ChoosePlane() {
    Vec3 c = Engine.ObjectCenter[Engine.CurrentObject];
    switch (Engine.RotationAxis) {
    case 1: c.X = 0.0f; break;
    case 2: c.Y = 0.0f; break;
    case 3: c.Z = 0.0f; break;
    default: break;
    }
    if (c.X == 0.0f) {
        Engine.PivotU = c.Z;
        Engine.PivotV = c.Y;
        Engine.RotationPlane = 2;
    }
    if (c.Y == 0.0f) {
        Engine.PivotU = c.X;
        Engine.PivotV = c.Z;
        Engine.RotationPlane = 1;
    }
    if (c.Z == 0.0f) {
        Engine.PivotU = c.X;
        Engine.PivotV = c.Y;
        Engine.RotationPlane = 3;
    }
}

// The polar angle of the plane point (u, v) about the pivot, in 0 to 2 pi,
// from its stored absolute differences: the arc tangent of the absolute
// slope, then the quadrant corrections in order.
float PlaneAngle(float u, float v, float absdu, float absdv) {
    EngineState& e = Engine;
    const Real pu = e.PivotU, pv = e.PivotV;
    e.AbsDV = absdv;
    e.AbsDU = absdu;
    // With only AbsDU zero the angle is left for the corrections below.
    if (e.AbsDU == 0.0f && e.AbsDV == 0.0f) {
        e.PolarAngle = 0.0f;
    } else if (e.AbsDU != 0.0f) {
        e.PolarAngle = StoredArcTan(e.AbsDV, e.AbsDU);
    }
    if (u < pu && v > pv) e.PolarAngle = StoreFloat(Pi - e.PolarAngle);
    if (u < pu && v < pv) e.PolarAngle = StoreFloat(Pi + e.PolarAngle);
    if (u > pu && v < pv) e.PolarAngle = StoreFloat(TwoPi - e.PolarAngle);
    if (u == pu && v > pv) e.PolarAngle = StoreFloat(HalfPi);
    if (u == pu && v < pv) e.PolarAngle = StoreFloat(ThreeHalfPi);
    if (v == pv && u > pu) e.PolarAngle = 0.0f;
    if (v == pv && u < pu) e.PolarAngle = StoreFloat(Pi);
    return e.PolarAngle;
}

// The polar form of slot i, one point at a time.
void PrepareVertex(int i) {
    EngineState& e = Engine;
    e.VertexIndex = static_cast<uint16_t>(i);
    GetPlanePoint();
    const float u = e.PointU, v = e.PointV;
    e.VertRadius[i] = StoredRadius(e.PivotU, e.PivotV, u, v);
    // |fl(x)| is fl(|x|): rounding is symmetric.
    e.VertAngle[i] = PlaneAngle(u, v, std::fabs(StoredDifference(u, e.PivotU)),
                                std::fabs(StoredDifference(v, e.PivotV)));
}

// The polar form of slots 1 to count (a multiple of 4), each distinct plane
// point once (engine/shared_slots.h). False, with nothing written, where
// sharing or the four-lane form is off, or a point stops the run (a
// difference that is not finite).
// The plan of the polar form just made, while TurnAbout turns by it.
SharedPlan PreparedPlan;
bool HavePreparedPlan = false;

bool SharedPolarForm(const float* plane_u, const float* plane_v, int count) {
    EngineState& e = Engine;
    const float* const inputs[2] = {plane_u, plane_v};
    SharedPlan& plan = PreparedPlan;
    HavePreparedPlan = false;
    if (!PlanSharedPass(inputs, 2, count, plan)) return false;
    static float u[SharedRoom], v[SharedRoom], radius[SharedRoom], angle[SharedRoom];
    GatherShared(plan, plane_u, u);
    GatherShared(plan, plane_v, v);
    // The run stops at a point with a not-a-number, whose angle may be the
    // point before's: then no slot shares.
    if (StoredPolarRun(u, v, plan.Padded, e.PivotU, e.PivotV, radius, angle) != plan.Padded) return false;
    ScatterShared(plan, radius, e.VertRadius.data(), angle, e.VertAngle.data());
    HavePreparedPlan = true;
    return true;
}

// The turn of slots 1 to count (a multiple of 4) into the plane's arrays,
// each distinct polar form once. False, with nothing written, where sharing
// is off.
// With prepared, the plan of the polar form just made is taken instead of
// a new one: within TurnAbout nothing but TurnAngles, which gives equal
// angles equal sums, came between, so the slots it shares still hold the
// very same angle and radius as the slot they share with.
bool SharedTurn(float* plane_u, float* plane_v, int count, bool prepared) {
    EngineState& e = Engine;
    const float* const inputs[2] = {e.VertAngle.data(), e.VertRadius.data()};
    SharedPlan plan = PreparedPlan;
    const bool reuse = prepared && HavePreparedPlan && ExtendSharedPlan(plan, count);
    HavePreparedPlan = false;
    if (!reuse && !PlanSharedPass(inputs, 2, count, plan)) return false;
    static float angle[SharedRoom], radius[SharedRoom], u[SharedRoom], v[SharedRoom];
    GatherShared(plan, e.VertAngle.data(), angle);
    GatherShared(plan, e.VertRadius.data(), radius);
    StoredTurnRun(angle, radius, plan.Padded, e.PivotU, e.PivotV, u, v);
    ScatterShared(plan, u, plane_u, v, plane_v);
    return true;
}

}  // namespace

void PrepareRotation() {
    EngineState& e = Engine;
    HavePreparedPlan = false;
    e.FirstIndex = 1;
    e.LastIndex = e.VertexCount;
    ChoosePlane();
    const int last = LastPassSlot(e.LastIndex);
    const float* const plane_u = PlaneArray(e.RotationPlane, true);
    const float* const plane_v = PlaneArray(e.RotationPlane, false);
    int i = e.FirstIndex;
    // Four points at a time where that is possible; the last point always
    // goes one at a time, so the cursor and the plane point end as it leaves
    // them. Before a point that goes alone, PolarAngle is set to the angle
    // of the point before it, as going one at a time all along leaves it.
    // Whole runs of plain quads go at once; a quad with a not-a-number (or
    // an infinite difference) ends a run and goes as a quad of its own.
    if (plane_u != nullptr) {
        const int quads_end = (last - 1) / 4 * 4;
        if (quads_end > 0 && SharedPolarForm(plane_u, plane_v, quads_end)) i = quads_end + 1;
        PolarQuad q;
        for (; i + 3 < last; i += 4) {
            i += StoredPolarRun(&plane_u[i], &plane_v[i], (last - i) / 4 * 4, e.PivotU, e.PivotV, &e.VertRadius[i],
                                &e.VertAngle[i]);
            if (i + 3 >= last || !StoredPolarQuad(&plane_u[i], &plane_v[i], e.PivotU, e.PivotV, q)) break;
            for (int k = 0; k < 4; ++k) {
                if (q.Sequential & (1 << k)) {
                    if (i + k > e.FirstIndex) e.PolarAngle = e.VertAngle[i + k - 1];
                    PrepareVertex(i + k);
                } else {
                    e.VertRadius[i + k] = q.Radius[k];
                    e.VertAngle[i + k] = q.Angle[k];
                }
            }
        }
    }
    for (; i <= last; ++i) {
        if (i > e.FirstIndex) e.PolarAngle = e.VertAngle[i - 1];
        PrepareVertex(i);
    }
}

void TurnAngles(float delta) {
    // Angles are not reduced into 0 to 2 pi; repeated turns let them grow.
    const int last = LastPassSlot(Engine.VertexCount);
    if (last >= 1) StoredSums(&Engine.VertAngle[1], last, delta);
}

namespace {

// ApplyRotation; with prepared, right after PrepareRotation and TurnAngles
// and nothing else (TurnAbout).
void Apply(bool prepared) {
    EngineState& e = Engine;
    float* const plane_u = PlaneArray(e.RotationPlane, true);
    float* const plane_v = PlaneArray(e.RotationPlane, false);
    // Whole quads while their first slot s < VertexCount - 1, in signed
    // arithmetic: a count of 4Q + 3 also rewrites slot 4Q + 4 from polar
    // values not computed for it, while 4Q + 1 and 4Q + 2 leave the partial
    // quad alone. Kept on purpose; the renderers draw such quads either way.
    const int bound = static_cast<int>(e.VertexCount) - 1;
    float u[4], v[4];
    int s = 1;
    if (plane_u != nullptr) {
        // Every quad at once, straight into the plane's arrays.
        const int quads = bound > 1 ? std::min((bound - 2) / 4 + 1, (LastQuadStart - 1) / 4 + 1) : 0;
        if (quads > 0) {
            if (!SharedTurn(plane_u, plane_v, 4 * quads, prepared)) {
                StoredTurnRun(&e.VertAngle[1], &e.VertRadius[1], 4 * quads, e.PivotU, e.PivotV, &plane_u[1],
                              &plane_v[1]);
            }
            s = 1 + 4 * quads;
            u[3] = plane_u[s - 1];
            v[3] = plane_v[s - 1];
        }
    }
    for (; s < bound && s <= LastQuadStart; s += 4) {
        StoredTurnQuad(&e.VertAngle[s], &e.VertRadius[s], e.PivotU, e.PivotV, u, v);
        if (plane_u == nullptr) continue;
        for (int k = 0; k < 4; ++k) {
            plane_u[s + k] = u[k];
            plane_v[s + k] = v[k];
        }
    }
    // What the vertex cursor and the rotated point hold after the pass: the
    // last slot written.
    if (s > 1) {
        e.VertexIndex = static_cast<uint16_t>(s - 1);
        e.RotatedU = u[3];
        e.RotatedV = v[3];
    }
}

}  // namespace

void ApplyRotation() { Apply(false); }

void TurnAbout(uint8_t axis, float delta) {
    Engine.RotationAxis = axis;
    PrepareRotation();
    TurnAngles(delta);
    Apply(true);
}
