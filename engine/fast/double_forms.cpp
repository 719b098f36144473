// The extended expressions behind the double-precision shortcuts, their
// counts, and the engine's passes over runs of slots in those shortcuts.
#include "engine/fast/double_forms.h"

#include "platform/arith.h"

// Gives the final answer wherever a double-precision shortcut cannot decide, and runs those
// shortcuts over arrays of points and quads. Each Exact function computes in Real and rounds once,
// at the end; the header's inline shortcuts call it when their interval test fails. The DoubleRuns
// loops go through those shortcuts, which share one table of counters indexed by FastPath.
FastPathCount FastPathCounts[static_cast<int>(FastPath::Count)];

// There is no default case, so a compiler that checks enum switches can flag a newly added path;
// Count is the table's size and gives "?".
const char* FastPathName(FastPath path) {
    switch (path) {
    case FastPath::Radius: return "radius";
    case FastPath::ArcTan: return "arctan";
    case FastPath::Quadrant: return "quadrant";
    case FastPath::Turn: return "turn";
    case FastPath::Factor: return "factor";
    case FastPath::Projection: return "projection";
    case FastPath::FillShade: return "fill-shade";
    case FastPath::EdgeShade: return "edge-shade";
    case FastPath::Count: break;
    }
    return "?";
}

void ResetFastPathCounts() {
    for (FastPathCount& c : FastPathCounts) c = {};
}

float ExactRadius(float pu, float pv, float u, float v) {
    // The cast must come before the subtraction: two floats would otherwise subtract in float and
    // round too early.
    const Real du = static_cast<Real>(pu) - u;
    const Real dv = static_cast<Real>(pv) - v;
    return StoreFloat(SquareRoot(du * du + dv * dv));
}
float ExactArcTan(float dv, float du) { return StoreFloat(ArcTan(static_cast<Real>(dv) / du)); }
float ExactTurnU(float angle, float radius, float pu) {
    return StoreFloat(Cos(static_cast<Real>(angle)) * static_cast<Real>(radius) + pu);
}
float ExactTurnV(float angle, float radius, float pv) {
    return StoreFloat(Sin(static_cast<Real>(angle)) * static_cast<Real>(radius) + pv);
}
// For example, view 256 and z 128 give 384 / 256 = 1.5. The view is a divisor, so it must not be
// 0.
float ExactFactor(int16_t view, float z) {
    const Real v = view;
    return StoreFloat((v + z) / v);
}
// For example, centre 160, d 30 and factor 1.5 give 160 - 20 = 140.
int64_t ExactProjection(float centre, float d, float factor) {
    return RoundToInt64(static_cast<Real>(centre) - d / static_cast<Real>(factor));
}

int64_t ExactFillShade(float z, float offset, float divisor) {
    return RoundToInt64((static_cast<Real>(z) + offset) / divisor);
}
// An edge's colour rounds twice: this quotient to a float, then edge minus that float to an
// integer. Merging the two steps could change the result.
float ExactEdgeQuotient(float z, float divisor) { return StoreFloat(static_cast<Real>(z) / divisor); }
int64_t ExactEdgeShade(uint8_t edge, float s) { return RoundToInt64(static_cast<Real>(edge) - s); }

namespace {

// C + sign a for the extended constant c (c_d as a double), by the interval
// test of QuadrantBound, else as the extended expression.
float Corrected(double c_d, Real c, float sign, float a) {
    ++FastPathTally(FastPath::Quadrant).Tried;
    const double y = c_d + static_cast<double>(sign) * a;
    float out;
    if (SingleFloat(y, QuadrantBound(y), out)) return out;
    ++FastPathTally(FastPath::Quadrant).Fallbacks;
    // The fallback starts from the extended c, not from c_d, whose own rounding is part of the
    // bound.
    return sign > 0 ? StoreFloat(c + a) : StoreFloat(c - a);
}

}  // namespace

// About pivot (0, 0), the points (-1, 1), (-1, -1) and (1, -1) share the arc tangent pi/4 and get
// 3 pi/4, 5 pi/4 and 7 pi/4.
float CorrectedAngle(float u, float v, float pu, float pv, float a) {
    if (u < pu && v > pv) return Corrected(PiDouble, Pi, -1, a);
    if (u < pu && v < pv) return Corrected(PiDouble, Pi, 1, a);
    if (u > pu && v < pv) return Corrected(TwoPiDouble, TwoPi, -1, a);
    if (u == pu && v > pv) return StoreFloat(HalfPi);
    if (u == pu && v < pv) return StoreFloat(ThreeHalfPi);
    if (v == pv && u > pu) return 0.0f;
    if (v == pv && u < pu) return StoreFloat(Pi);
    // Reached with both coordinates above the pivot's, or on the pivot itself, where Polar passes
    // 0.
    return a;
}

namespace {

// Whether the four points of a quad have no not-a-number and finite
// differences from the pivot (the differences are stored in du and dv).
bool PlainQuad(const float* u, const float* v, float pu, float pv, float* du, float* dv) {
    // A pivot that is not a number fails every quad, so Polar then returns 0.
    bool plain = !std::isnan(pu) && !std::isnan(pv);
    for (int k = 0; k < 4; ++k) {
        du[k] = StoredDifference(u[k], pu);
        dv[k] = StoredDifference(v[k], pv);
        plain = plain && !std::isnan(u[k]) && !std::isnan(v[k]) && std::isfinite(du[k]) && std::isfinite(dv[k]);
    }
    return plain;
}

}  // namespace

int DoubleRuns::Polar(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle) {
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        float du[4], dv[4];
        // Nothing of the refused quad is written. With count 12 and a not-a-number at point 5,
        // points 0 to 3 are done and 4 is returned.
        if (!PlainQuad(u + n, v + n, pu, pv, du, dv)) break;
        for (int k = 0; k < 4; ++k) {
            // |fl(x)| is fl(|x|): rounding is symmetric.
            const float absdu = std::fabs(du[k]), absdv = std::fabs(dv[k]);
            radius[n + k] = StoredRadius(pu, pv, u[n + k], v[n + k]);
            // A zero absdu would divide by zero, so the arc tangent is skipped.
            const float a = absdu != 0.0f ? StoredArcTan(absdv, absdu) : 0.0f;
            angle[n + k] = CorrectedAngle(u[n + k], v[n + k], pu, pv, a);
        }
    }
    return n;
}

void DoubleRuns::Turn(const float* angle, const float* radius, int count, float pu, float pv, float* u, float* v) {
    for (int k = 0; k < count; ++k) StoredTurn(angle[k], radius[k], pu, pv, u[k], v[k]);
}

void DoubleRuns::Project(const float* x, const float* y, const float* z, int count, const ProjectionConstants& p,
                         int16_t* px, int16_t* py, float* depth) {
    // The depth test compares a float with an integer: exact in double.
    const double near = -static_cast<double>(p.View);
    for (int k = 0; k < count; ++k) {
        const float dx = StoredDifference(p.CenterX, x[k]);
        const float dy = StoredDifference(p.CenterY, y[k]);
        // A z equal to -View, which would make the factor 0, takes Behind, and so does a
        // not-a-number, since the comparison is false.
        depth[k] = static_cast<double>(z[k]) > near ? z[k] : p.Behind;
        // Uses the depth just stored, so a replaced z also sets the factor.
        const float f = StoredFactor(p.View, depth[k]);
        px[k] = Low16(RoundedProjection(p.CenterX, dx, f));
        py[k] = Low16(RoundedProjection(p.CenterY, dy, f));
    }
}

void DoubleRuns::Shade(const ProjectedQuad* quads, const float* z, int count, const ShadeConstants& c, bool fills,
                       bool edges, QuadShades* out) {
    for (int k = 0; k < count; ++k) {
        if (fills) out[k].Fill = c.ColorTable ? 0 : Low8(RoundedFillShade(quads[k].Depth, c.Offset, c.Divisor));
        if (edges) {
            const float* q = z + 4 * k;
            // Edge e takes the depth of the next corner, and the last wraps to the first: quad 2
            // reads z[9], z[10], z[11], z[8].
            for (int e = 0; e < 4; ++e) out[k].Edge[e] = Low8(RoundedEdgeShade(c.Edge, q[(e + 1) % 4], c.Divisor));
        }
    }
    // The rounding functions count only their fallbacks, so tries are added here; the condition
    // mirrors the one that skips fills under the colour table.
    if (fills && !c.ColorTable) FastPathTally(FastPath::FillShade).Tried += static_cast<uint64_t>(count);
    if (edges) FastPathTally(FastPath::EdgeShade).Tried += 4 * static_cast<uint64_t>(count);
}
