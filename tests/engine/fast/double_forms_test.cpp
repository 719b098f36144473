// The double-precision shortcuts: the interval tests on their edges, and for
// each shortcut a table of constructed inputs whose result lies on a
// rounding point (the extended path must decide) or just clear of one (it
// must not), the four-lane runs included: that the bounds leave the
// decision to the extended path where they must. Every result is also
// compared bit for bit with the extended expression; the whole kernels
// against the reference are the kernel checker's (tests/check).
#include "engine/fast/double_forms.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/fast/avx2.h"
#include "platform/shortcuts.h"

namespace {

uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

uint64_t Fallbacks(FastPath path) { return FastPathTally(path).Fallbacks; }

TEST(FastPathIntervalTest, SingleFloatOnItsEdges) {
    const double m = 1 + 0x1p-24;        // halfway between 1 and 1 + 2^-23 (odd): ties go to 1
    const double odd = 1 + 3 * 0x1p-24;  // halfway between 1 + 2^-23 and 1 + 2^-22 (even)
    const double tiny = 1.5 * 0x1p-149;  // halfway between the two smallest subnormals
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double approx, bound;
        bool single;
        float value;
    };
    const Case cases[] = {
        {m, 0x1p-40, false, 0},
        {m - 0x1p-39, 0x1p-40, true, 1.0f},
        {m + 0x1p-39, 0x1p-40, true, 1 + 0x1p-23f},
        {m - 0x1p-40, 0x1p-40, true, 1.0f},  // touches a tie that goes down anyway
        {odd - 0x1p-40, 0x1p-40, false, 0},  // touches a tie that goes up
        {m, 0, true, 1.0f},                  // a tie alone, to even
        {0, 0x1p-300, false, 0},             // -0 against +0
        {0, 0, true, 0.0f},
        {tiny, 0x1p-170, false, 0},
        {tiny * (1 - 0x1p-20), 0x1p-175, true, 0x1p-149f},
        {3.5e38, 1, false, 0},  // beyond the floats: infinity refused
        {nan, 0, false, 0},
        {1, nan, false, 0},
    };
    for (const Case& c : cases) {
        float out = -1;
        EXPECT_EQ(SingleFloat(c.approx, c.bound, out), c.single) << c.approx << " +- " << c.bound;
        if (c.single) {
            EXPECT_EQ(Bits(out), Bits(c.value)) << c.approx;
        }
    }
}

TEST(FastPathIntervalTest, SingleIntOnItsEdges) {
    struct Case {
        double approx, bound;
        bool single;
        int64_t value;
    };
    const Case cases[] = {
        {2.5, 0x1p-30, false, 0},
        {2.5 - 0x1p-29, 0x1p-30, true, 2},
        {2.5 + 0x1p-29, 0x1p-30, true, 3},
        {2.5, 0, true, 2},  // halves to even
        {3.5, 0, true, 4},
        {-0.5, 0x1p-40, false, 0},
        {-0.5 + 0x1p-39, 0x1p-40, true, 0},
        {-2.5 - 0x1p-29, 0x1p-30, true, -3},
        {0x1p31 - 1, 0.25, true, 0x7fffffff},
        {0x1p31, 0.25, false, 0},  // beyond the range taken
        {-0x1p31, 0.25, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, false, 0},
    };
    for (const Case& c : cases) {
        int64_t out = -1;
        EXPECT_EQ(SingleInt(c.approx, c.bound, out), c.single) << c.approx << " +- " << c.bound;
        if (c.single) {
            EXPECT_EQ(out, c.value) << c.approx;
        }
    }
}

// A shortcut's result against its extended expression, and whether it fell back.
template <typename Fn>
void ExpectFallback(FastPath path, bool fallback, Fn&& run, const char* what) {
    const uint64_t before = Fallbacks(path);
    run();
    EXPECT_EQ(Fallbacks(path) - before, fallback ? 1u : 0u) << what;
}

// Floats near 1 are 2^-23 apart; 1 + 2^-23 + 2^-24 lies halfway, and a
// float just below 2^-24 moves a sum 2^-48 clear of that point.
constexpr float Odd = 1 + 0x1p-23f;
constexpr float Half = 0x1p-24f;
constexpr float JustBelowHalf = 0x1p-24f - 0x1p-48f;

TEST(FastPathTableTest, RadiusAndFactor) {
    struct Case {
        float a, b;
        bool fallback;
    };
    // A radius pu - u with v = pv halfway between two floats, or 2^-48 (4
    // times the bound) clear of it.
    const Case cases[] = {{Odd, Half, true},  {Odd, JustBelowHalf, false}, {-Odd, -Half, true},
                          {Odd, 0.0f, false}, {2 * Odd, 2 * Half, true},   {1e30f, 1e-30f, false}};
    for (const Case& c : cases) {
        ExpectFallback(
            FastPath::Radius, c.fallback,
            [&] { EXPECT_EQ(Bits(StoredRadius(c.a, 7.0f, c.b, 7.0f)), Bits(ExactRadius(c.a, 7.0f, c.b, 7.0f))); },
            "radius");
    }
    // (view + z) / view with view 1: 1 + z.
    const float zs[] = {Half, JustBelowHalf, 3 * Half};
    const bool fallbacks[] = {true, false, true};
    for (int k = 0; k < 3; ++k) {
        ExpectFallback(
            FastPath::Factor, fallbacks[k],
            [&] { EXPECT_EQ(Bits(StoredFactor(1, zs[k])), Bits(ExactFactor(1, zs[k]))); }, "factor");
    }
}

// a + b as the extended expression forms it: with the x87, held in an
// 80-bit value in memory, so that the compiler cannot form it in single
// precision instead.
float ExtendedSum(float a, float b) {
#if NK3D_SOFT_FPU
    return StoreFloat(Real{a} + b);
#else
    volatile Real sum = a;
    sum = sum + b;
    return StoreFloat(sum);
#endif
}

// The float sum and difference against the extended ones: halfway cases,
// operands far enough apart that the exact result does not fit the wider
// format (it still rounds to the larger operand), overflow and zeros.
TEST(FastPathTableTest, SumAndDifferenceOnTheirEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    const float max = std::numeric_limits<float>::max();
    struct Case {
        float a, b;
    };
    const Case cases[] = {
        {1.0f, 0x1p-29f}, {1.0f, -0x1p-29f},
        {1.0f, 0x1p-70f}, {1.0f, -0x1p-70f},       // beyond 53 and 64 bits: 1
        {Odd, -0x1p-70f}, {0x1p-126f, 0x1p-149f},  // a subnormal step
        {1.0f, 0x1p-24f}, {Odd, 0x1p-24f},
        {Odd, Half},      {Odd, JustBelowHalf},  // halfway, or just off
        {max, max},       {max, 0x1.fffffep102f},
        {max, 0x1p103f},  // overflow, and just not
        {inf, 1.0f},      {-inf, inf},
        {0.0f, -0.0f},    {-0.0f, -0.0f},
        {1e30f, 1e-30f},  {-2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        const float want = ExtendedSum(c.a, c.b);
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(StoredSum(c.a, c.b)));
            continue;
        }
        EXPECT_EQ(Bits(StoredSum(c.a, c.b)), Bits(want));
        EXPECT_EQ(Bits(StoredDifference(c.a, -c.b)), Bits(want));
    }
}

TEST(FastPathTableTest, ArcTangent) {
    // 2^-17 / (2^24 - 1) is 2^-41 (1 + 2^-24 + 2^-48 + ...): 2^-48 of itself
    // past the point halfway between 2^-41 and the next float, well inside
    // the bound (2^-46 of itself). 2^-17 / (2^24 - 4) lies near a float.
    struct Case {
        float dv, du;
        bool fallback;
    };
    const Case cases[] = {
        {0x1p-17f, 0x1p24f - 1, true}, {0x1p-17f, 0x1p24f - 4, false}, {1.0f, 1.0f, false}, {0.0f, 3.0f, false}};
    for (const Case& c : cases) {
        ExpectFallback(
            FastPath::ArcTan, c.fallback,
            [&] { EXPECT_EQ(Bits(StoredArcTan(c.dv, c.du)), Bits(ExactArcTan(c.dv, c.du))); }, "arc tangent");
    }
}

// The runs: the scalar forms one slot at a time, and the four-lane ones
// where this build and processor have them, each taking the same fallbacks.
struct RunForms {
    const char* Name;
    void (*Turn)(const float*, const float*, int, float, float, float*, float*);
    void (*Project)(const float*, const float*, const float*, int, const ProjectionConstants&, int16_t*, int16_t*,
                    float*);
    int (*Polar)(const float*, const float*, int, float, float, float*, float*);
};
std::vector<RunForms> Runs() {
    std::vector<RunForms> runs = {{"double", DoubleRuns::Turn, DoubleRuns::Project, DoubleRuns::Polar}};
#if NK3D_AVX2_KERNELS
    if (shortcuts::Avx2()) runs.push_back({"avx2", Avx2Runs::Turn, Avx2Runs::Project, Avx2Runs::Polar});
#endif
    return runs;
}

TEST(FastPathTableTest, TurnOneAndFourAtATime) {
    // At angle 0 the cosine is exactly 1 and the sine 0: u = radius + pu.
    // With pu = 2^-24 a radius in [1, 2) puts u halfway between two floats,
    // one in [0.5, 1) onto a float.
    struct Case {
        float radius;
        bool fallback;
    };
    const Case cases[] = {{Odd, true}, {0.75f, false}, {1.5f, true}, {0.5f + Half, false}};
    for (const Case& c : cases) {
        ExpectFallback(
            FastPath::Turn, c.fallback,
            [&] {
                float u, v;
                StoredTurn(0.0f, c.radius, Half, 3.0f, u, v);
                EXPECT_EQ(Bits(u), Bits(ExactTurnU(0.0f, c.radius, Half)));
                EXPECT_EQ(Bits(v), Bits(ExactTurnV(0.0f, c.radius, 3.0f)));
            },
            "turn");
    }
    const float angles[4] = {0, 0, 0, 0};
    const float radii[4] = {cases[0].radius, cases[1].radius, cases[2].radius, cases[3].radius};
    for (const RunForms& run : Runs()) {
        SCOPED_TRACE(run.Name);
        float u[4], v[4];
        const uint64_t before = Fallbacks(FastPath::Turn);
        run.Turn(angles, radii, 4, Half, 3.0f, u, v);
        EXPECT_EQ(Fallbacks(FastPath::Turn) - before, 2u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Bits(u[k]), Bits(ExactTurnU(0.0f, radii[k], Half))) << k;
            EXPECT_EQ(Bits(v[k]), Bits(ExactTurnV(0.0f, radii[k], 3.0f))) << k;
        }
    }
}

TEST(FastPathTableTest, ProjectionOneAndFourAtATime) {
    // With factor 1, centre - d is a half (ties to even) or clear of one.
    struct Case {
        float centre, d;
        bool fallback;
        int64_t value;
    };
    const Case cases[] = {{160.0f, 157.5f, true, 2}, {160.0f, 156.5f, true, 4},
                          {0.0f, 0.5f, true, 0},     {160.0f, 157.5f + 0x1p-16f, false, 2},
                          {-0.5f, 0.0f, true, 0},    {100.0f, -0.25f, false, 100}};
    for (const Case& c : cases) {
        ExpectFallback(
            FastPath::Projection, c.fallback,
            [&] {
                EXPECT_EQ(RoundedProjection(c.centre, c.d, 1.0f), c.value);
                EXPECT_EQ(ExactProjection(c.centre, c.d, 1.0f), c.value);
            },
            "projection");
    }
    // Four corners at once, view 1 and depth 0 (factor 1): the projection
    // is centre - (centre - x), x itself where the difference is exact.
    const float x[4] = {2.5f, 3.5f, 2.5f - 0x1p-16f, -0.5f};
    const float y[4] = {7.25f, 7.5f, -1.5f, 6.5f};
    const float z[4] = {0, 0, 0, 0};
    const int16_t wantX[4] = {2, 4, 2, 0}, wantY[4] = {7, 8, -2, 6};
    for (const RunForms& run : Runs()) {
        SCOPED_TRACE(run.Name);
        int16_t px[4], py[4];
        float depth[4];
        const uint64_t before = Fallbacks(FastPath::Projection);
        run.Project(x, y, z, 4, ProjectionConstants{499.0f, 160.0f, 100.0f, 1}, px, py, depth);
        EXPECT_EQ(Fallbacks(FastPath::Projection) - before, 6u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(px[k], wantX[k]) << k;
            EXPECT_EQ(py[k], wantY[k]) << k;
        }
    }
}

// The shades: a fill's (z + offset) / divisor and an edge's colour less
// z / divisor on a half (ties to even, the extended path decides) or clear
// of one, the edge's quotient itself on a halfway point between floats, and
// a divisor 0 (not finite: the extended path's integer indefinite, whose
// low 8 bits are 0).
TEST(FastPathTableTest, FillAndEdgeShades) {
    struct Fill {
        float z, offset, divisor;
        bool fallback;
        int64_t value;
    };
    const Fill fills[] = {{12.5f, 0, 5, true, 2},
                          {17.5f, 0, 5, true, 4},
                          {12.5f + 0x1p-19f, 0, 5, false, 3},
                          {2.5f, 10, 5, true, 2},
                          {-12.5f, 0, 5, true, -2},
                          {100, 0, 0, true, std::numeric_limits<int64_t>::min()},
                          {-9997.75f, 0, 0.7f, false, -14283}};
    for (const Fill& c : fills) {
        ExpectFallback(
            FastPath::FillShade, c.fallback,
            [&] {
                EXPECT_EQ(RoundedFillShade(c.z, c.offset, c.divisor), c.value) << c.z;
                EXPECT_EQ(ExactFillShade(c.z, c.offset, c.divisor), c.value) << c.z;
            },
            "fill shade");
    }
    struct Edge {
        uint8_t edge;
        float z, divisor;
        bool fallback;
        int64_t value;
    };
    const Edge edges[] = {
        {253, 12.5f, 5, true, 250},  // 250.5 to even
        {252, 12.5f, 5, true, 250},  // 249.5 to even
        {253, 12.5f + 0x1p-19f, 5, false, 250},
        {250, 1 + 0x1p-23f, 1, false, 249},    // z / 1 is z: no halfway point in the quotient
        {0, 3 * 0x1p-25f, 0x1p-1f, false, 0},  // the quotient 1.5 * 2^-24 rounds to a float exactly
        {250, -9997.75f, 0.7f, true, 14532},   // s is the float -14282.5: 14532.5 to even
    };
    for (const Edge& c : edges) {
        ExpectFallback(
            FastPath::EdgeShade, c.fallback,
            [&] {
                EXPECT_EQ(RoundedEdgeShade(c.edge, c.z, c.divisor), c.value) << c.z;
                EXPECT_EQ(ExactEdgeShade(c.edge, ExactEdgeQuotient(c.z, c.divisor)), c.value) << c.z;
            },
            "edge shade");
    }
}

// The polar form: lane 0 has its radius halfway between floats, lane 1 is
// plain, lane 2 sits on the pivot's line (AbsDU 0, no arc tangent), lane 3
// has its arc tangent's quotient just past a halfway point (see
// ArcTangent). A quad with a not-a-number, or an infinite difference, stops
// the run before it.
TEST(FastPathTableTest, PolarFormRuns) {
    const float pu = Odd, pv = 7.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float u[12] = {Half, 3.0f, Odd, Odd - (0x1p24f - 1), 1.0f, 2.0f, 3.0f, 4.0f, 1.0f, nan, 2.0f, 3.0f};
    const float v[12] = {7.0f, 9.0f, 2.0f, 7.0f + 0x1p-17f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (const RunForms& run : Runs()) {
        SCOPED_TRACE(run.Name);
        float radius[12], angle[12];
        const uint64_t radii = Fallbacks(FastPath::Radius), arctans = Fallbacks(FastPath::ArcTan);
        EXPECT_EQ(run.Polar(u, v, 12, pu, pv, radius, angle), 8);
        EXPECT_EQ(Fallbacks(FastPath::Radius) - radii, 1u);
        EXPECT_EQ(Fallbacks(FastPath::ArcTan) - arctans, 1u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Bits(radius[k]), Bits(ExactRadius(pu, pv, u[k], v[k]))) << k;
        }
        const float huge[4] = {3e38f, -3e38f, 1.0f, 2.0f};
        EXPECT_EQ(run.Polar(huge, huge, 4, -3e38f, 3e38f, radius, angle), 0);
    }
}

}  // namespace
