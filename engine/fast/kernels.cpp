// The shortcuts' kernels: the rotation's passes and the projection of a
// frame over runs of slots (double_forms.h, avx2.h), each distinct vertex
// once (shared_slots.h), with the reference's own steps for the slots that
// must go one at a time.
//
// Why the same bits as the reference: each run stores what the reference's
// expressions store, by the proofs beside the shortcuts; a shared slot
// takes the results of a slot whose inputs have its very bits; and every
// field the reference leaves behind (the cursor, the plane point, AbsDU,
// AbsDV, PolarAngle, the rotated point) is that of the last slot it
// touched, which the kernels below either take one at a time through the
// reference's own step or set from the slot's stored results.
#include "engine/fast/kernels.h"

#include <algorithm>
#include <cmath>

#include "engine/fast/avx2.h"
#include "engine/fast/double_forms.h"
#include "engine/fast/simd128.h"
#include "engine/state.h"
#include "platform/arith.h"

ShortcutSlots Packed;

void ClearShortcutSlots() {
    // Every store into Shared and Packed follows a plan of PlanSharedPass,
    // the first of which hashes the mesh (RepresentedCount > 0); the
    // projection's pass without a plan is for the counts a plan refuses,
    // which no call has. With nothing represented both are as loaded, and a
    // fresh process does not fault in pages that the meshes never reach.
    if (Shared.RepresentedCount == 0) return;
    Packed = {};
    Shared = {};
}

namespace {

// The arrays of the plane's two coordinates; none for plane 0 (no
// preparation yet).
struct PlaneArrays {
    float* U;
    float* V;
};
PlaneArrays PlaneOf(uint8_t plane) {
    EngineState& e = Engine;
    switch (plane) {
    case 1: return {e.VertX.data(), e.VertZ.data()};
    case 2: return {e.VertZ.data(), e.VertY.data()};
    case 3: return {e.VertX.data(), e.VertY.data()};
    default: return {nullptr, nullptr};
    }
}

// A test that watches the maths calls must see every argument the
// reference's expressions meet; the shortcuts skip those calls, so while
// one watches they leave the pass to the reference.
bool Watched() { return WatchMathCall != nullptr; }

// Slot i's polar form and every field the reference's step leaves
// (VertexIndex, PointU, PointV, AbsDU, AbsDV, PolarAngle). A plain point (no
// not-a-number, finite differences from the pivot) by the double forms: its
// angle never depends on the point before (CorrectedAngle). Any other by
// the reference's step, with PolarAngle first set to the angle of the slot
// before, as the reference's pass leaves it there (the angle of slot kept,
// the last one packed, is still in Packed).
void PrepareAlone(int i, int kept) {
    EngineState& e = Engine;
    const PlaneArrays plane = PlaneOf(e.RotationPlane);
    if (plane.U != nullptr && i <= LastVertexSlot) {
        const float u = plane.U[i], v = plane.V[i], pu = e.PivotU, pv = e.PivotV;
        const float du = StoredDifference(u, pu), dv = StoredDifference(v, pv);
        if (!std::isnan(u) && !std::isnan(v) && !std::isnan(pu) && !std::isnan(pv) && std::isfinite(du) &&
            std::isfinite(dv)) {
            e.VertexIndex = static_cast<uint16_t>(i);
            e.PointU = u;
            e.PointV = v;
            e.VertRadius[i] = StoredRadius(pu, pv, u, v);
            // |fl(x)| is fl(|x|): rounding is symmetric.
            e.AbsDV = std::fabs(dv);
            e.AbsDU = std::fabs(du);
            const float a = e.AbsDU != 0.0f ? StoredArcTan(e.AbsDV, e.AbsDU) : 0.0f;
            e.PolarAngle = CorrectedAngle(u, v, pu, pv, a);
            e.VertAngle[i] = e.PolarAngle;
            return;
        }
    }
    if (i > e.FirstIndex) {
        e.PolarAngle = i - 1 == kept ? Packed.Angle[Packed.Plan.Source[i - 1]] : e.VertAngle[i - 1];
    }
    reference::PrepareSlot(i);
}

// Every slot's radius and angle from Packed by its plan.
void StorePackedPolarForm() {
    const float* const polar[2] = {Packed.Radius.data(), Packed.Angle.data()};
    float* const slots[2] = {Engine.VertRadius.data(), Engine.VertAngle.data()};
    ScatterShared(Packed.Plan, polar, slots, 2);
}

// Every slot's turned point from Packed by plan, into the plane's arrays.
void StorePackedPoints(const SharedPlan& plan, PlaneArrays plane) {
    const float* const points[2] = {Packed.U.data(), Packed.V.data()};
    float* const slots[2] = {plane.U, plane.V};
    ScatterShared(plan, points, slots, 2);
}

template <class Runs>
struct Shortcuts {
    // The polar form of slots 1 to count (a multiple of 4) into Packed by
    // Packed.Plan, each distinct plane point once. False, with no slot
    // written, where the plan or the run refuses (a point whose difference
    // is not finite, or has a not-a-number, whose angle may be the point
    // before's: then no slot shares).
    static bool PackedPolarForm(PlaneArrays plane, int count) {
        const EngineState& e = Engine;
        const float* const inputs[2] = {plane.U, plane.V};
        if (!PlanSharedPass(inputs, 2, count, Packed.Plan)) return false;
        float* const points[2] = {Packed.U.data(), Packed.V.data()};
        GatherShared(Packed.Plan, inputs, points, 2);
        const int padded = Packed.Plan.Padded;
        return Runs::Polar(Packed.U.data(), Packed.V.data(), padded, e.PivotU, e.PivotV, Packed.Radius.data(),
                           Packed.Angle.data()) == padded;
    }

    // Step 4 of PrepareRotation over FirstIndex (1) to LastIndex. With keep
    // (TurnAbout), the polar form of the slots up to the count returned is
    // left in Packed by Packed.Plan instead of stored; 0 where none is.
    //
    // Whole runs of quads at once, the last slot always alone, so that the
    // cursor and the fields it leaves are the reference's own.
    static int PolarForm(bool keep) {
        EngineState& e = Engine;
        const int last = LastPassSlot(e.LastIndex);
        const PlaneArrays plane = PlaneOf(e.RotationPlane);
        int i = e.FirstIndex;
        int kept = 0;
        if (plane.U != nullptr) {
            const int quads_end = (last - 1) / 4 * 4;
            if (quads_end > 0 && PackedPolarForm(plane, quads_end)) {
                i = quads_end + 1;
                if (keep) {
                    kept = quads_end;
                } else {
                    StorePackedPolarForm();
                }
            } else {
                // A quad that stops a run goes one slot at a time.
                while (i + 3 < last) {
                    i += Runs::Polar(&plane.U[i], &plane.V[i], (last - i) / 4 * 4, e.PivotU, e.PivotV, &e.VertRadius[i],
                                     &e.VertAngle[i]);
                    if (i + 3 >= last) break;
                    for (const int end = i + 4; i < end; ++i) PrepareAlone(i, 0);
                }
            }
        }
        for (; i <= last; ++i) PrepareAlone(i, kept);
        return kept;
    }

    // The turn of slots 1 to count (a multiple of 4) into the plane's
    // arrays, each distinct polar form once. False, with nothing written,
    // where the plan refuses.
    static bool SharedTurn(PlaneArrays plane, int count) {
        EngineState& e = Engine;
        const float* const inputs[2] = {e.VertAngle.data(), e.VertRadius.data()};
        SharedPlan plan;
        if (!PlanSharedPass(inputs, 2, count, plan)) return false;
        float* const polar[2] = {Packed.Angle.data(), Packed.Radius.data()};
        GatherShared(plan, inputs, polar, 2);
        Runs::Turn(Packed.Angle.data(), Packed.Radius.data(), plan.Padded, e.PivotU, e.PivotV, Packed.U.data(),
                   Packed.V.data());
        StorePackedPoints(plan, plane);
        return true;
    }

    // The turn of slots 1 to count (a multiple of 4) into the plane's
    // arrays, where the angles and radii of slots 1 to plan.Count are still
    // in Packed by plan (TurnAbout), the slots past it each turned as its
    // own. False, with nothing written, for a count below plan.Count.
    //
    // The same bits as turning every slot from VertAngle and VertRadius: a
    // slot up to plan.Count holds the angle and radius of its place in
    // Packed, and its turned point is a function of those alone.
    static bool TurnKept(const SharedPlan& plan, PlaneArrays plane, int count) {
        EngineState& e = Engine;
        if (count < plan.Count) return false;
        Runs::Turn(Packed.Angle.data(), Packed.Radius.data(), plan.Padded, e.PivotU, e.PivotV, Packed.U.data(),
                   Packed.V.data());
        StorePackedPoints(plan, plane);
        const int s = plan.Count + 1;
        Runs::Turn(&e.VertAngle[s], &e.VertRadius[s], count - plan.Count, e.PivotU, e.PivotV, &plane.U[s], &plane.V[s]);
        return true;
    }

    // ApplyRotation; with kept, the angles and radii of slots 1 to
    // kept->Count are in Packed by it (TurnAbout).
    static void Turn(const SharedPlan* kept) {
        EngineState& e = Engine;
        const PlaneArrays plane = PlaneOf(e.RotationPlane);
        if (plane.U == nullptr) {
            // No plane to write: only the rotated point and the cursor change.
            reference::ApplyRotation();
            return;
        }
        // The quads whose first slot s < VertexCount - 1 (the reference's
        // bound), within the storage.
        const int bound = static_cast<int>(e.VertexCount) - 1;
        const int quads = bound > 1 ? std::min((bound - 2) / 4 + 1, MaxQuads) : 0;
        if (quads == 0) return;
        const int count = 4 * quads;
        if (!(kept != nullptr && TurnKept(*kept, plane, count)) && !SharedTurn(plane, count)) {
            Runs::Turn(&e.VertAngle[1], &e.VertRadius[1], count, e.PivotU, e.PivotV, &plane.U[1], &plane.V[1]);
        }
        // What the cursor and the rotated point hold after the pass: the
        // last slot written.
        e.VertexIndex = static_cast<uint16_t>(count);
        e.RotatedU = plane.U[count];
        e.RotatedV = plane.V[count];
    }

    static void PrepareRotation() {
        if (Watched()) return reference::PrepareRotation();
        reference::BeginPreparation();
        PolarForm(false);
    }

    static void TurnAngles(float delta) {
        // Angles are not reduced into 0 to 2 pi; repeated turns let them grow.
        const int last = LastPassSlot(Engine.VertexCount);
        if (last >= 1) StoredSums(&Engine.VertAngle[1], last, delta);
    }

    static void ApplyRotation() {
        if (Watched()) return reference::ApplyRotation();
        Turn(nullptr);
    }

    // PrepareRotation, TurnAngles and ApplyRotation, with the polar form of
    // the shared slots turned where it was made: the angles of slots 1 to
    // Packed.Plan.Count take their sums in Packed, the rest in place, and
    // the polar form and the turned points are then stored slot by slot
    // from their places. The same bits as the three passes one after the
    // other: the plan proved each slot's plane point equal to its place's,
    // its polar form and so its angle's sum (equal angles, equal sums) and
    // its turned point are functions of that point alone, and nothing else
    // comes between.
    static void TurnAbout(uint8_t axis, float delta) {
        if (Watched()) return reference::TurnAbout(axis, delta);
        EngineState& e = Engine;
        e.RotationAxis = axis;
        reference::BeginPreparation();
        const int kept = PolarForm(true);
        if (kept == 0) {
            TurnAngles(delta);
            Turn(nullptr);
            return;
        }
        const int last = LastPassSlot(e.VertexCount);
        StoredSums(Packed.Angle.data(), Packed.Plan.Padded, delta);
        StoredSums(&e.VertAngle[kept + 1], last - kept, delta);
        StorePackedPolarForm();
        Turn(&Packed.Plan);
    }

    // Every quad's corners and depth from the projections of its slots:
    // slot j's at place source[j], or at place j where source is null.
    static void TakeCorners(int quads, const int32_t* source, ProjectedQuad* out) {
        for (int k = 0; k < quads; ++k) {
            const int s = 4 * k + 1;
            int place[4];
            for (int c = 0; c < 4; ++c) place[c] = source != nullptr ? source[s + c] : s + c;
            for (int c = 0; c < 4; ++c) {
                out[k].X[c] = Packed.PX[place[c]];
                out[k].Y[c] = Packed.PY[place[c]];
            }
            out[k].Depth = Packed.Depth[place[3]];
        }
    }

    // With the slots shared each distinct vertex is projected once and the
    // quads read its place: the same values as projecting every slot, a
    // slot sharing only with one whose coordinates have its bits.
    static void ProjectQuads(int quads, ProjectedQuad* out) {
        if (quads < 1) return;
        const EngineState& e = Engine;
        const ProjectionConstants p{StoreFloat(-static_cast<Real>(e.NearLimit)), e.ScreenCenterX, e.ScreenCenterY,
                                    e.ViewDistance};
        const int count = 4 * quads;
        const float* const inputs[3] = {e.VertX.data(), e.VertY.data(), e.VertZ.data()};
        SharedPlan plan;
        if (PlanSharedPass(inputs, 3, count, plan)) {
            float* const packed[3] = {Packed.X.data(), Packed.Y.data(), Packed.Z.data()};
            GatherShared(plan, inputs, packed, 3);
            Runs::Project(Packed.X.data(), Packed.Y.data(), Packed.Z.data(), plan.Padded, p, Packed.PX.data(),
                          Packed.PY.data(), Packed.Depth.data());
            TakeCorners(quads, plan.Source, out);
            return;
        }
        Runs::Project(&e.VertX[1], &e.VertY[1], &e.VertZ[1], count, p, &Packed.PX[1], &Packed.PY[1], &Packed.Depth[1]);
        TakeCorners(quads, nullptr, out);
    }

    // Float sums, each the reference's (StoredSum).
    static void MoveVertices(float dx, float dy, float dz) {
        EngineState& e = Engine;
        const int last = LastPassSlot(e.VertexCount);
        if (last < 1) return;
        StoredSums(&e.VertX[1], last, dx);
        StoredSums(&e.VertY[1], last, dy);
        StoredSums(&e.VertZ[1], last, dz);
    }

    static void ShadeQuads(int quads, const ProjectedQuad* in, bool fills, bool edges, QuadShades* out) {
        if (quads < 1) return;
        const EngineState& e = Engine;
        const ShadeConstants c{e.UseColorTable, e.ShadeOffset, e.ShadeDivisor, e.EdgeColor};
        Runs::Shade(in, &e.VertZ[1], quads, c, fills, edges, out);
    }

    // Where Real is the x87's own, the reference's move and shades are a few
    // of its instructions each, which cost less than the interval tests
    // (kernel_check --bench): the table keeps them.
    static constexpr EngineKernels Table = {
        PrepareRotation,
        TurnAngles,
        ApplyRotation,
        TurnAbout,
        ProjectQuads,
        NK3D_SOFT_FPU ? MoveVertices : reference::MoveVertices,
        NK3D_SOFT_FPU ? ShadeQuads : reference::ShadeQuads,
    };
};

}  // namespace

const EngineKernels& ShortcutKernels(bool vectors) {
#if NK3D_AVX2_KERNELS
    if (vectors) return Shortcuts<Avx2Runs>::Table;
#elif NK3D_SIMD128_KERNELS
    if (vectors) return Shortcuts<Simd128Runs>::Table;
#else
    (void)vectors;
#endif
    return Shortcuts<DoubleRuns>::Table;
}

const char* VectorKernelsBuilt() {
#if NK3D_AVX2_KERNELS
    return "avx2";
#elif NK3D_SIMD128_KERNELS
    return "simd128";
#else
    return nullptr;
#endif
}
