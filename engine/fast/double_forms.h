// Shortcuts in double precision that store the very same bits as the
// extended-precision expressions they stand in for.
//
// Every value the engine keeps is finally a float or an integer. A shortcut
// computes an approximation in double together with a rigorous bound on its
// distance from the exact result of the extended expression (the documented
// error of the double function used, with a safety factor, plus every double
// rounding, plus the error of the extended path itself). When every value in
// [approximation - bound, approximation + bound] rounds to one float (or one
// integer), so does the extended result, and that is the value stored; only
// when the interval holds a rounding point does the extended path run. The
// result is the same by construction: rounding to nearest is monotone, so
// both ends rounding to the same value means everything between does.
//
// Each Stored* function below gives exactly what the Exact* expression
// beside it gives, which is the expression of the reference procedure it
// stands in for (engine/rotation.cpp, engine/render.cpp); the runs at the
// end take them over many slots.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/kernels.h"
#include "platform/arith.h"

// Whether every value within bound of approx rounds to the same float; if so
// it is stored in out. The bound must also cover the rounding of the two
// ends themselves, at most |approx + bound| * 2^-53 each: every caller's
// bound carries |approx| * 2^-51 or more for it. Not a number, an infinite
// end or ends of different sign (-0 against +0) never pass.
inline bool SingleFloat(double approx, double bound, float& out) {
    const float lo = static_cast<float>(approx - bound);
    const float hi = static_cast<float>(approx + bound);
    if (std::bit_cast<uint32_t>(lo) != std::bit_cast<uint32_t>(hi) || !std::isfinite(lo)) return false;
    out = lo;
    return true;
}

// Nearest integer, halves to even, of |x| < 2^51: adding 1.5 * 2^52 leaves
// a sum whose unit in the last place is 1, so the addition itself rounds to
// an integer in the current mode (nearest, halves to even; the added
// constant is even, so the parity rule carries over), and the subtraction is
// exact.
inline double NearestEvenDouble(double x) {
    constexpr double shift = 0x1.8p52;
    return (x + shift) - shift;
}

// Whether every value within bound of approx rounds (halves to even) to the
// same integer below 2^31 in size; if so it is stored in out. The ends'
// own rounding is covered as for SingleFloat.
inline bool SingleInt(double approx, double bound, int64_t& out) {
    const double lo = approx - bound, hi = approx + bound;
    if (!(lo > -0x1p31 && hi < 0x1p31)) return false;  // not a number fails too
    const double a = NearestEvenDouble(lo), b = NearestEvenDouble(hi);
    if (a != b) return false;
    out = static_cast<int64_t>(a);
    return true;
}

// How often each shortcut was tried and how often its interval held a
// rounding point and the extended path decided. Read by benchmarks and
// tests; the program never prints them.
enum class FastPath : uint8_t { Radius, ArcTan, Quadrant, Turn, Factor, Projection, FillShade, EdgeShade, Count };
struct FastPathCount {
    uint64_t Tried;
    uint64_t Fallbacks;
};
extern FastPathCount FastPathCounts[static_cast<int>(FastPath::Count)];
const char* FastPathName(FastPath path);
void ResetFastPathCounts();

inline FastPathCount& FastPathTally(FastPath path) { return FastPathCounts[static_cast<int>(path)]; }

// The one fix-up of every four-lane kernel (AVX2 and WebAssembly's alike):
// each lane of four results that is not in good (its interval held a
// rounding point, or its form does not apply) is redone by its extended
// expression, exact(lane), and counted as a fallback of path.
template <typename T, typename Exact>
void RedoFailedLanes(int good, FastPath path, T* out, Exact&& exact) {
    if (good == 0xF) [[likely]]
        return;
    for (int lane = 0; lane < 4; ++lane) {
        if (good & (1 << lane)) continue;
        ++FastPathTally(path).Fallbacks;
        out[lane] = exact(lane);
    }
}

// The extended expressions themselves, as the reference procedures write
// them: the fallbacks.
// fl32(sqrt(du^2 + dv^2)) with du = pu - u and dv = pv - v, all in extended precision.
float ExactRadius(float pu, float pv, float u, float v);
// fl32(atan(dv / du)), quotient and arc tangent in extended precision.
float ExactArcTan(float dv, float du);
// The turned plane point: fl32(cos(angle) * radius + pu), and
// fl32(sin(angle) * radius + pv), each an extended expression.
float ExactTurnU(float angle, float radius, float pu);
float ExactTurnV(float angle, float radius, float pv);
// fl32((view + z) / view) in extended precision.
float ExactFactor(int16_t view, float z);
// RoundToInt64(centre - d / factor) in extended precision.
int64_t ExactProjection(float centre, float d, float factor);
// RoundToInt64((z + offset) / divisor) in extended precision: a fill's shade.
int64_t ExactFillShade(float z, float offset, float divisor);
// fl32(z / divisor) in extended precision: the depth's part of an edge's colour.
float ExactEdgeQuotient(float z, float divisor);
// RoundToInt64(edge - s) in extended precision: an edge's colour.
int64_t ExactEdgeShade(uint8_t edge, float s);

// The shortcuts, each the same value as its extended expression above. u is
// 2^-53, the unit roundoff of double, and w = 2^-64 that of the extended
// type. All inputs are floats, exactly representable in both types, so
// converting them costs nothing. Every single operation rounds its exact
// result by a relative u (double) or w (extended). A bound is at least twice
// the sum of the error terms of both paths, plus |approximation| * 2^-51 for
// the rounding of the interval's two ends (see SingleFloat); the factor 2
// also absorbs second-order terms and the rounding made in computing the
// bound itself. Library functions: glibc documents its scalar double and its
// extended sin, cos and atan within 1 ulp, its vector (libmvec) ones within
// 4 ulp; the bounds take 4 ulp for the scalar and extended functions and
// 16 ulp for the vector ones.

// Turn: y = fl(fl(c * r) + p) with c the double cosine (or sine). |c| <= 1,
// so one ulp of c is at most 2^-52 and 16 ulp at most 2^-48: |r| 2^-48 from
// c, |r| u from the product, |y| u from the sum. The extended path: 4 ulp of
// cosl, |r| 2^-61, and |r| w + |y| w. Twice the sum is below
// |r| 2^-46.9 + |y| 2^-51.9; with |y| 2^-51 for the ends, (|r| + |y|) 2^-46
// covers it. The same bound serves the scalar functions (4 ulp) with room.
inline double TurnBound(double r, double y) { return (std::fabs(r) + std::fabs(y)) * 0x1p-46; }

inline float TurnLane(double trig, float radius, float p, float (*exact)(float, float, float), float angle) {
    const double y = trig * radius + p;
    float out;
    if (SingleFloat(y, TurnBound(radius, y), out)) return out;
    ++FastPathTally(FastPath::Turn).Fallbacks;
    return exact(angle, radius, p);
}

// Sum and difference of two floats, formed in float: the exact result
// rounded once, where the extended expression rounds it twice, to 64 bits
// and then to 24. For two floats both give the same value, halfway cases and
// the sign of a zero included, and so does any first rounding to q >= 53
// bits (a double): if the exact result fits q bits, the first rounding keeps
// it, and the store rounds it alone. Otherwise the operands' exponents
// ex >= ey lie more than 28 apart (the exact result is a multiple of
// 2^(ey-23) below 2^(ex+2), ex - ey + 25 bits), so the smaller operand is
// below 2^-28 of the larger, x, and the exact result and its first rounding
// both lie within 2^-27 |x| of the float x, while the points halfway to x's
// neighbours lie 2^-25 |x| away at least. Rounding to nearest is monotone
// and those points are representable in every format here, so every path
// lies strictly between them and rounds to x. An overflow gives the
// infinity either way; a not-a-number stays one (which one, where two meet,
// follows the operand order).
inline float StoredSum(float a, float b) { return a + b; }
inline float StoredDifference(float a, float b) { return a - b; }

// Radius: du and dv rounded once (relative u), squared (their squares carry
// 2u + u), summed as two terms of one sign (the relative error stays within
// 4u), the square root halves that and rounds once more: 3u relative in
// double, 3w in extended. Float squares neither overflow nor underflow in
// either type. Twice 3.01 (u + w) plus 2^-51 is below 2^-49.
inline float StoredRadius(float pu, float pv, float u, float v) {
    ++FastPathTally(FastPath::Radius).Tried;
    const double du = static_cast<double>(pu) - u;
    const double dv = static_cast<double>(pv) - v;
    const double r = std::sqrt(du * du + dv * dv);
    float out;
    if (SingleFloat(r, r * 0x1p-49, out)) return out;
    ++FastPathTally(FastPath::Radius).Fallbacks;
    return ExactRadius(pu, pv, u, v);
}

// Arc tangent of q = dv / du: the quotient's rounding q(1 + d), |d| <= u,
// moves the arc tangent by |q d| / (1 + xi^2) for some xi between q and its
// rounding, at most u (1 + 2u) |q| / (1 + q^2), and q / (1 + q^2) <= atan q
// for q >= 0 (the difference starts at 0 and grows): a relative u. Then the
// function's own error: 16 ulp, at most 2^-48 relative. The extended path
// adds w and 4 ulp of atanl (2^-61). Twice the sum plus 2^-51 is below
// 2^-46 relative to the approximation.
inline double ArcTanBound(double a) { return std::fabs(a) * 0x1p-46; }

inline float StoredArcTan(float dv, float du) {
    ++FastPathTally(FastPath::ArcTan).Tried;
    const double a = std::atan(static_cast<double>(dv) / du);
    float out;
    if (SingleFloat(a, ArcTanBound(a), out)) return out;
    ++FastPathTally(FastPath::ArcTan).Fallbacks;
    return ExactArcTan(dv, du);
}

inline void StoredTurn(float angle, float radius, float pu, float pv, float& u, float& v) {
    FastPathTally(FastPath::Turn).Tried += 2;
    double s, c;
    ::sincos(angle, &s, &c);
    u = TurnLane(c, radius, pu, ExactTurnU, angle);
    v = TurnLane(s, radius, pv, ExactTurnV, angle);
}

// Factor: view + z rounded once, the quotient once: 2u relative in double,
// 2w in extended; twice that plus 2^-51 is below 2^-50.
inline float StoredFactor(int16_t view, float z) {
    ++FastPathTally(FastPath::Factor).Tried;
    const double v = view;
    const double f = (v + z) / v;
    float out;
    if (SingleFloat(f, std::fabs(f) * 0x1p-50, out)) return out;
    ++FastPathTally(FastPath::Factor).Fallbacks;
    return ExactFactor(view, z);
}

// Projection: the quotient q = d / f rounded (|q| u), the difference
// t = c - q rounded (|t| u): |q| u + |t| u in double, |q| w + |t| w in
// extended. Twice that plus |t| 2^-51 is below (|q| + |t|) 2^-50.
inline int64_t RoundedProjection(float centre, float d, float factor) {
    ++FastPathTally(FastPath::Projection).Tried;
    const double q = static_cast<double>(d) / factor;
    const double t = centre - q;
    int64_t out;
    if (SingleInt(t, (std::fabs(q) + std::fabs(t)) * 0x1p-50, out)) return out;
    ++FastPathTally(FastPath::Projection).Fallbacks;
    return ExactProjection(centre, d, factor);
}

// Fill shade: a = z + offset rounded once (|a| u), q = a / divisor once
// more: 2u relative in double, 2w in extended. With the ends' own rounding
// (2^-53 each, SingleFloat) and second-order terms that is below 2^-51.4
// relative to q; the bound takes 2^-50. Floats keep every step clear of
// underflow and overflow in both types (|q| within 2^-277 to 2^277); a
// divisor 0 or an operand that is not finite fails the test.
// Its tries are counted by the runs that use it, in bulk.
inline int64_t RoundedFillShade(float z, float offset, float divisor) {
    const double q = (static_cast<double>(z) + offset) / divisor;
    int64_t out;
    if (SingleInt(q, std::fabs(q) * 0x1p-50, out)) return out;
    ++FastPathTally(FastPath::FillShade).Fallbacks;
    return ExactFillShade(z, offset, divisor);
}

// Edge shade: the quotient z / divisor rounded once (u in double, w in
// extended) and stored as a float, as StoredFactor's quotient; then edge -
// s, an integer below 256 less a float, rounded once more in each type
// (|t| u, |t| w) and rounded to an integer: the same bound, 2^-50 of the
// value, for each step.
// Its tries are counted as the fill shade's.
inline int64_t RoundedEdgeShade(uint8_t edge, float z, float divisor) {
    const double q = static_cast<double>(z) / divisor;
    float s;
    if (!SingleFloat(q, std::fabs(q) * 0x1p-50, s)) s = ExactEdgeQuotient(z, divisor);
    const double t = static_cast<double>(edge) - s;
    int64_t out;
    if (SingleInt(t, std::fabs(t) * 0x1p-50, out)) return out;
    ++FastPathTally(FastPath::EdgeShade).Fallbacks;
    return ExactEdgeShade(edge, s);
}

// An extended value as a double (for constants): the nearest, or within one
// unit of the double's last place however the conversion rounds.
constexpr double AsDouble(Real x) {
#if NK3D_SOFT_FPU
    return fpu::ToDouble(x);
#else
    return static_cast<double>(x);
#endif
}

// The polar angle of the plane point (u, v) about (pu, pv) after the
// quadrant corrections, from the arc tangent a of its absolute slope (any
// value where AbsDU is 0). For a point with no not-a-number in it: such a
// point with AbsDU 0 lies on the pivot's line, where a correction or the
// start value 0 (on the pivot) decides, as the reference has it.
//
// Between numbers the seven tests exclude each other, so at most one
// applies; a point with AbsDU 0 and AbsDV not 0 has u == pu and v != pv and
// always takes one (so its angle never depends on the point before). Four
// store a constant float. Three store C - a, C + a or C - a with C the
// extended pi or 2 pi: in double, C_d (the extended constant as a double,
// within one unit of its last place, 2^-50, however the conversion rounds)
// plus or minus a, rounded once: 2^-50 + |y| u from the extended value
// C + a, which itself is rounded by |y| w. Twice that plus |y| 2^-51 for
// the ends is below 2^-49 + |y| 2^-49 (QuadrantBound).
float CorrectedAngle(float u, float v, float pu, float pv, float a);

inline constexpr double PiDouble = AsDouble(Pi);
inline constexpr double TwoPiDouble = AsDouble(TwoPi);
inline double QuadrantBound(double y) { return (std::fabs(y) + 1) * 0x1p-49; }

// The constants of one frame's projection: the depth of a point at or
// behind the eye, the screen centre and the view distance.
struct ProjectionConstants {
    float Behind;
    float CenterX, CenterY;
    int16_t View;
};

// a[k] = StoredSum(a[k], delta) for k below count: float sums, which the
// compiler may take several at a time.
inline void StoredSums(float* a, int count, float delta) {
    for (int k = 0; k < count; ++k) a[k] = StoredSum(a[k], delta);
}

// The constants of one frame's shades: whether the colour table stands in
// for the fills' shades, and the shading fields.
struct ShadeConstants {
    bool ColorTable;
    float Offset, Divisor;
    uint8_t Edge;
};

// The engine's passes over runs of slots in the double-precision forms, one
// slot at a time: the run form that engine/fast/avx2.h's four-lane kernels
// also take.
struct DoubleRuns {
    // The polar form of count points (a multiple of 4) about (pu, pv): radius[k] =
    // StoredRadius(pu, pv, u[k], v[k]) and angle[k] the polar angle after the quadrant
    // corrections, up to the first quad with a coordinate that is not a number or a difference
    // that is not finite (whose angles may depend on the point before). Returns how many
    // points it did, a multiple of 4.
    static int Polar(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle);
    // StoredTurn of count slots: angle[k] and radius[k] about (pu, pv) give u[k] and v[k].
    static void Turn(const float* angle, const float* radius, int count, float pu, float pv, float* u, float* v);
    // The projection of count points: with depth z[k], or p.Behind where z[k] is not above
    // -p.View, dx = StoredDifference(p.CenterX, x[k]), dy likewise, f = StoredFactor(p.View,
    // depth): px[k] and py[k] the low 16 bits of RoundedProjection(p.CenterX, dx, f) and of
    // its y, and depth[k] the depth.
    static void Project(const float* x, const float* y, const float* z, int count, const ProjectionConstants& p,
                        int16_t* px, int16_t* py, float* depth);
    // The shades of quads quads[0] to quads[count - 1] into out, as reference::ShadeQuads
    // gives them: with fills out[k].Fill the low 8 bits of RoundedFillShade of quads[k].Depth
    // (0 with the colour table), with edges out[k].Edge those of RoundedEdgeShade of z[4k + 1],
    // z[4k + 2], z[4k + 3] and z[4k] (z the quads' slots, from the first's).
    static void Shade(const ProjectedQuad* quads, const float* z, int count, const ShadeConstants& c, bool fills,
                      bool edges, QuadShades* out);
};
