// The engine's runs four lanes at a time in WebAssembly's 128-bit vectors:
// the double-precision shortcuts of engine/fast/double_forms.h, each lane
// under the same bound as its scalar form. WebAssembly has no vector sine,
// cosine or arc tangent: those are the page's C library's, one lane at a
// time (see Turn and Polar for their error).
#include "engine/fast/simd128.h"

#if NK3D_SIMD128_KERNELS

#include <wasm_simd128.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/arith.h"

namespace {

// Four doubles in two vectors, lanes 0 and 1 then 2 and 3: the four lanes
// of avx2.h's runs. Every operation is IEEE's, rounded as the scalar one.
struct Four {
    v128_t Lo, Hi;
};

Four Splat(double x) {
    const v128_t v = wasm_f64x2_splat(x);
    return {v, v};
}
Four Lanes4(double a, double b, double c, double d) { return {wasm_f64x2_make(a, b), wasm_f64x2_make(c, d)}; }
Four operator+(Four a, Four b) { return {wasm_f64x2_add(a.Lo, b.Lo), wasm_f64x2_add(a.Hi, b.Hi)}; }
Four operator-(Four a, Four b) { return {wasm_f64x2_sub(a.Lo, b.Lo), wasm_f64x2_sub(a.Hi, b.Hi)}; }
Four operator*(Four a, Four b) { return {wasm_f64x2_mul(a.Lo, b.Lo), wasm_f64x2_mul(a.Hi, b.Hi)}; }
Four operator/(Four a, Four b) { return {wasm_f64x2_div(a.Lo, b.Lo), wasm_f64x2_div(a.Hi, b.Hi)}; }
Four Sqrt(Four a) { return {wasm_f64x2_sqrt(a.Lo), wasm_f64x2_sqrt(a.Hi)}; }
Four Abs(Four a) { return {wasm_f64x2_abs(a.Lo), wasm_f64x2_abs(a.Hi)}; }
// The nearest integers, halves to even.
Four Nearest(Four a) { return {wasm_f64x2_nearest(a.Lo), wasm_f64x2_nearest(a.Hi)}; }
double Lane(Four a, int lane) {
    return lane < 2 ? (lane == 0 ? wasm_f64x2_extract_lane(a.Lo, 0) : wasm_f64x2_extract_lane(a.Lo, 1))
                    : (lane == 2 ? wasm_f64x2_extract_lane(a.Hi, 0) : wasm_f64x2_extract_lane(a.Hi, 1));
}

// Comparisons give all ones in each lane where they hold (none for a
// not-a-number), combined bit by bit.
Four Less(Four a, Four b) { return {wasm_f64x2_lt(a.Lo, b.Lo), wasm_f64x2_lt(a.Hi, b.Hi)}; }
Four Greater(Four a, Four b) { return {wasm_f64x2_gt(a.Lo, b.Lo), wasm_f64x2_gt(a.Hi, b.Hi)}; }
Four Equal(Four a, Four b) { return {wasm_f64x2_eq(a.Lo, b.Lo), wasm_f64x2_eq(a.Hi, b.Hi)}; }
Four operator&(Four a, Four b) { return {wasm_v128_and(a.Lo, b.Lo), wasm_v128_and(a.Hi, b.Hi)}; }
Four operator|(Four a, Four b) { return {wasm_v128_or(a.Lo, b.Lo), wasm_v128_or(a.Hi, b.Hi)}; }
// yes where mask is set, else no.
Four Select(Four mask, Four yes, Four no) {
    return {wasm_v128_bitselect(yes.Lo, no.Lo, mask.Lo), wasm_v128_bitselect(yes.Hi, no.Hi, mask.Hi)};
}
// A bit for each lane whose mask is set, lane 0 the lowest.
int LanesOf(Four mask) { return static_cast<int>(wasm_i64x2_bitmask(mask.Lo) | wasm_i64x2_bitmask(mask.Hi) << 2); }

// Four floats widened (exactly), and four doubles stored as floats (each
// rounded to nearest, as a float store rounds).
Four Widen(v128_t floats) {
    return {wasm_f64x2_promote_low_f32x4(floats),
            wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(floats, floats, 2, 3, 2, 3))};
}
Four LoadFloats(const float* p) { return Widen(wasm_v128_load(p)); }
v128_t Narrow(Four a) {
    return wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(a.Lo), wasm_f32x4_demote_f64x2_zero(a.Hi), 0, 1, 4, 5);
}

// The lanes of four floats that are infinite or not a number (exponent
// field all ones).
int SpecialLanes(v128_t floats) {
    const v128_t exponent = wasm_i32x4_splat(0x7f800000);
    return static_cast<int>(wasm_i32x4_bitmask(wasm_i32x4_eq(wasm_v128_and(floats, exponent), exponent)));
}

// Four lanes of SingleFloat: the floats of the lower ends, and in good a
// bit for each lane whose two ends gave the same bits and no infinity or
// not-a-number.
v128_t SingleFloat4(Four y, Four bound, int& good) {
    const v128_t lo = Narrow(y - bound), hi = Narrow(y + bound);
    good = static_cast<int>(wasm_i32x4_bitmask(wasm_i32x4_eq(lo, hi))) & ~SpecialLanes(lo) & 0xF;
    return lo;
}

// Four lanes of SingleInt: the nearest integers (halves to even) of the
// lower ends, four 32-bit lanes, and in good a bit for each lane whose two
// ends round alike and lie within 2^31. Within 2^31 the vectors' rounding
// to an integer is NearestEvenDouble's.
v128_t SingleInt4(Four t, Four bound, int& good) {
    const Four lo = t - bound, hi = t + bound;
    const Four nlo = Nearest(lo), nhi = Nearest(hi);
    const Four ok = Equal(nlo, nhi) & Greater(lo, Splat(-0x1p31)) & Less(hi, Splat(0x1p31));
    good = LanesOf(ok);
    // Integers below 2^31 in size: the conversion is exact.
    const Four n = Select(ok, nlo, Splat(0));
    return wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(n.Lo), wasm_i32x4_trunc_sat_f64x2_zero(n.Hi), 0, 1, 4, 5);
}

// The low 16 bits of four 32-bit lanes into out[0] to out[3], and the low
// 8 bits into a byte each.
void StoreLow16(v128_t ints, int16_t* out) {
    const v128_t packed = wasm_i8x16_shuffle(ints, ints, 0, 1, 4, 5, 8, 9, 12, 13, 0, 1, 4, 5, 8, 9, 12, 13);
    wasm_v128_store64_lane(out, packed, 0);
}
void StoreLow8(v128_t ints, uint8_t* out) {
    const v128_t packed = wasm_i8x16_shuffle(ints, ints, 0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12);
    wasm_v128_store32_lane(out, packed, 0);
}

// The quadrant corrections of four lanes, stored in angle: base is the arc
// tangent A of each lane (0 where AbsDU is 0). Lanes whose C - A, C + A or
// 2 pi - A does not lie in one float take the extended path. Returns how
// many lanes took one of those three. The corrections and their bound are
// CorrectedAngle's (double_forms.h).
int QuadrantAngles4(Four u4, Four v4, Four pu4, Four pv4, Four base, float* angle) {
    static const double pi_f = StoreFloat(Pi), half_pi_f = StoreFloat(HalfPi),
                        three_half_pi_f = StoreFloat(ThreeHalfPi);
    const Four ult = Less(u4, pu4), ugt = Greater(u4, pu4), ueq = Equal(u4, pu4);
    const Four vlt = Less(v4, pv4), vgt = Greater(v4, pv4), veq = Equal(v4, pv4);
    // pi - A, pi + A, 2 pi - A.
    const Four plus = ult & vlt;
    const Four use_pi = (ult & vgt) | plus;
    const Four use_two_pi = ugt & vlt;
    const Four c = Select(use_pi, Splat(PiDouble), Select(use_two_pi, Splat(TwoPiDouble), Splat(0)));
    const Four y = c + Select(plus, Splat(1), Splat(-1)) * base;
    int good;
    const v128_t corrected = SingleFloat4(y, (Abs(y) + Splat(1)) * Splat(0x1p-49), good);
    const Four corrects = use_pi | use_two_pi;
    Four turned = Select(corrects, Widen(corrected), base);
    turned = Select(ueq & vgt, Splat(half_pi_f), turned);
    turned = Select(ueq & vlt, Splat(three_half_pi_f), turned);
    turned = Select(veq & ugt, Splat(0), turned);
    turned = Select(veq & ult, Splat(pi_f), turned);
    wasm_v128_store(angle, Narrow(turned));  // floats already: exact
    const int corrected_lanes = LanesOf(corrects);
    const int failed = corrected_lanes & ~good;
    if (failed != 0) [[unlikely]] {
        const int plus_lanes = LanesOf(plus), pi_lanes = LanesOf(use_pi);
        RedoFailedLanes(~failed & 0xF, FastPath::Quadrant, angle, [&](int lane) {
            const int bit = 1 << lane;
            const auto a = static_cast<float>(Lane(base, lane));  // a float already
            return (plus_lanes & bit) ? StoreFloat(Pi + a)
                   : (pi_lanes & bit) ? StoreFloat(Pi - a)
                                      : StoreFloat(TwoPi - a);
        });
    }
    return std::popcount(static_cast<unsigned>(corrected_lanes));
}

}  // namespace

// The expressions and bounds of StoredDifference, StoredRadius, StoredArcTan
// and the quadrant corrections. The arc tangent is the page's C library's
// (musl's, which is FreeBSD's msun code, documented there within 1 ulp),
// one lane at a time; its bound takes 16 ulp.
int Simd128Runs::Polar(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle) {
    const Four pu4 = Splat(pu), pv4 = Splat(pv);
    const Four zero = Splat(0);
    int n = 0, arctans = 0, corrections = 0;
    for (; n + 4 <= count; n += 4) {
        const Four u4 = LoadFloats(u + n), v4 = LoadFloats(v + n);
        const Four ordered = Equal(u4, u4) & Equal(v4, v4) & Equal(pu4, pu4) & Equal(pv4, pv4);
        // u - pu is pu - u negated, exactly: its square is that of the radius's du.
        const Four du = u4 - pu4, dv = v4 - pv4;
        const v128_t du_f = Narrow(du), dv_f = Narrow(dv);
        if (LanesOf(ordered) != 0xF || (SpecialLanes(du_f) | SpecialLanes(dv_f)) != 0) break;
        const Four abs_du = Abs(Widen(du_f)), abs_dv = Abs(Widen(dv_f));

        const Four r = Sqrt(du * du + dv * dv);
        int good;
        wasm_v128_store(radius + n, SingleFloat4(r, r * Splat(0x1p-49), good));
        RedoFailedLanes(good, FastPath::Radius, radius + n,
                        [&](int lane) { return ExactRadius(pu, pv, u[n + lane], v[n + lane]); });

        // AbsDU is 0 just where u == pu: two different floats are at least
        // 2^-149 apart, which is a float. Those lanes take the quotient 0
        // (their arc tangent is not used).
        const Four ueq = Equal(u4, pu4);
        const int with_du = ~LanesOf(ueq) & 0xF;
        const Four q = Select(ueq, zero, abs_dv / abs_du);
        const Four a =
            Lanes4(std::atan(Lane(q, 0)), std::atan(Lane(q, 1)), std::atan(Lane(q, 2)), std::atan(Lane(q, 3)));
        float arctan[4];
        wasm_v128_store(arctan, SingleFloat4(a, Abs(a) * Splat(0x1p-46), good));
        arctans += std::popcount(static_cast<unsigned>(with_du));
        RedoFailedLanes((good | ~with_du) & 0xF, FastPath::ArcTan, arctan, [&](int lane) {
            return ExactArcTan(std::fabs(StoredDifference(v[n + lane], pv)),
                               std::fabs(StoredDifference(u[n + lane], pu)));
        });
        const Four base = Select(ueq, zero, LoadFloats(arctan));
        corrections += QuadrantAngles4(u4, v4, pu4, pv4, base, angle + n);
    }
    FastPathTally(FastPath::Radius).Tried += static_cast<uint64_t>(n);
    FastPathTally(FastPath::ArcTan).Tried += static_cast<uint64_t>(arctans);
    FastPathTally(FastPath::Quadrant).Tried += static_cast<uint64_t>(corrections);
    return n;
}

// TurnLane's expression and bound (taken for 16 ulp of the sine and
// cosine; the page's C library's are musl's, FreeBSD's msun code,
// documented there within 1 ulp), the sine and cosine one lane at a time.
void Simd128Runs::Turn(const float* angle, const float* radius, int count, float pu, float pv, float* u, float* v) {
    const Four scale = Splat(0x1p-46);
    const Four pu4 = Splat(pu), pv4 = Splat(pv);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        double s[4], c[4];
        for (int lane = 0; lane < 4; ++lane) sincos(angle[k + lane], &s[lane], &c[lane]);
        const Four r = LoadFloats(radius + k);
        const Four abs_r = Abs(r);
        const Four yu = Lanes4(c[0], c[1], c[2], c[3]) * r + pu4;
        const Four yv = Lanes4(s[0], s[1], s[2], s[3]) * r + pv4;
        int good_u, good_v;
        wasm_v128_store(u + k, SingleFloat4(yu, (abs_r + Abs(yu)) * scale, good_u));
        wasm_v128_store(v + k, SingleFloat4(yv, (abs_r + Abs(yv)) * scale, good_v));
        RedoFailedLanes(good_u, FastPath::Turn, u + k,
                        [&](int lane) { return ExactTurnU(angle[k + lane], radius[k + lane], pu); });
        RedoFailedLanes(good_v, FastPath::Turn, v + k,
                        [&](int lane) { return ExactTurnV(angle[k + lane], radius[k + lane], pv); });
    }
    FastPathTally(FastPath::Turn).Tried += 2 * static_cast<uint64_t>(k);
    DoubleRuns::Turn(angle + k, radius + k, count - k, pu, pv, u + k, v + k);
}

// The expressions and bounds of StoredDifference, StoredFactor and
// RoundedProjection; the depth test compares a float with an integer,
// exact in double.
void Simd128Runs::Project(const float* x, const float* y, const float* zs, int count, const ProjectionConstants& p,
                          int16_t* px, int16_t* py, float* depths) {
    const float cx = p.CenterX, cy = p.CenterY;
    const Four view = Splat(p.View);
    const Four near = Splat(-static_cast<double>(p.View));
    const Four cx4 = Splat(cx), cy4 = Splat(cy);
    const Four behind = Splat(p.Behind);
    const Four scale = Splat(0x1p-50);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        // The differences formed in double and stored as floats: StoredDifference.
        float dx[4], dy[4];
        wasm_v128_store(dx, Narrow(cx4 - LoadFloats(x + k)));
        wasm_v128_store(dy, Narrow(cy4 - LoadFloats(y + k)));

        const Four raw = LoadFloats(zs + k);
        const Four depth = Select(Greater(raw, near), raw, behind);
        wasm_v128_store(depths + k, Narrow(depth));  // floats already: exact
        const Four f = (view + depth) / view;
        int good;
        float factor[4];
        wasm_v128_store(factor, SingleFloat4(f, Abs(f) * scale, good));
        RedoFailedLanes(good, FastPath::Factor, factor,
                        [&](int lane) { return ExactFactor(p.View, depths[k + lane]); });

        const Four fs = LoadFloats(factor);
        const Four qx = LoadFloats(dx) / fs, qy = LoadFloats(dy) / fs;
        const Four tx = cx4 - qx, ty = cy4 - qy;
        int good_x, good_y;
        StoreLow16(SingleInt4(tx, (Abs(qx) + Abs(tx)) * scale, good_x), px + k);
        StoreLow16(SingleInt4(ty, (Abs(qy) + Abs(ty)) * scale, good_y), py + k);
        RedoFailedLanes(good_x, FastPath::Projection, px + k,
                        [&](int lane) { return Low16(ExactProjection(cx, dx[lane], factor[lane])); });
        RedoFailedLanes(good_y, FastPath::Projection, py + k,
                        [&](int lane) { return Low16(ExactProjection(cy, dy[lane], factor[lane])); });
    }
    FastPathTally(FastPath::Factor).Tried += static_cast<uint64_t>(k);
    FastPathTally(FastPath::Projection).Tried += 2 * static_cast<uint64_t>(k);
    DoubleRuns::Project(x + k, y + k, zs + k, count - k, p, px + k, py + k, depths + k);
}

// The expressions and bounds of RoundedFillShade and RoundedEdgeShade: the
// fills four quads at a time, the edges of one quad at a time (its four
// slots' z in one vector, turned so that lane e is edge e's).
void Simd128Runs::Shade(const ProjectedQuad* quads, const float* z, int count, const ShadeConstants& c, bool fills,
                        bool edges, QuadShades* out) {
    const Four offset = Splat(c.Offset), divisor = Splat(c.Divisor), edge = Splat(c.Edge);
    const Four scale = Splat(0x1p-50);
    if (fills && c.ColorTable) {
        for (int k = 0; k < count; ++k) out[k].Fill = 0;
    } else if (fills) {
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            const Four depth = Lanes4(quads[k].Depth, quads[k + 1].Depth, quads[k + 2].Depth, quads[k + 3].Depth);
            const Four q = (depth + offset) / divisor;
            int good;
            uint8_t shades[4];
            StoreLow8(SingleInt4(q, Abs(q) * scale, good), shades);
            RedoFailedLanes(good, FastPath::FillShade, shades,
                            [&](int lane) { return Low8(ExactFillShade(quads[k + lane].Depth, c.Offset, c.Divisor)); });
            for (int lane = 0; lane < 4; ++lane) out[k + lane].Fill = shades[lane];
        }
        FastPathTally(FastPath::FillShade).Tried += static_cast<uint64_t>(k);
        DoubleRuns::Shade(quads + k, z + 4 * k, count - k, c, true, false, out + k);
    }
    if (!edges) return;
    for (int k = 0; k < count; ++k) {
        const v128_t slots = wasm_v128_load(z + 4 * k);
        const Four depth = Widen(wasm_i32x4_shuffle(slots, slots, 1, 2, 3, 0));  // slots 2, 3, 4 and 1
        const Four q = depth / divisor;
        int good_q, good;
        float s[4];
        wasm_v128_store(s, SingleFloat4(q, Abs(q) * scale, good_q));
        if (good_q != 0xF) [[unlikely]] {
            for (int lane = 0; lane < 4; ++lane) {
                if ((good_q & (1 << lane)) == 0)
                    s[lane] = ExactEdgeQuotient(static_cast<float>(Lane(depth, lane)), c.Divisor);
            }
        }
        const Four t = edge - LoadFloats(s);
        StoreLow8(SingleInt4(t, Abs(t) * scale, good), out[k].Edge.data());
        RedoFailedLanes(good, FastPath::EdgeShade, out[k].Edge.data(),
                        [&](int lane) { return Low8(ExactEdgeShade(c.Edge, s[lane])); });
    }
    FastPathTally(FastPath::EdgeShade).Tried += 4 * static_cast<uint64_t>(count);
}

#endif
