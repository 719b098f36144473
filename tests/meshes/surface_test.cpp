// The parametric surface: the grid it writes, corner by corner, and the
// general steps of SurfacePoint with other centres.
#include "meshes/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/state.h"
#include "platform/arith.h"
#include "tests/support/pc_test.h"

namespace {

class SurfaceTest : public pctest::PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        Engine = EngineState{};
        InitEngine();
    }
};

struct Vertex {
    float x, y, z;
};

void ExpectVertices(int first, std::initializer_list<Vertex> expected) {
    int i = first;
    for (const Vertex& v : expected) {
        EXPECT_EQ(Engine.VertX[i], v.x) << "vertex " << i;
        EXPECT_EQ(Engine.VertY[i], v.y) << "vertex " << i;
        EXPECT_EQ(Engine.VertZ[i], v.z) << "vertex " << i;
        ++i;
    }
}

TEST_F(SurfaceTest, TwentyRowsOfSixQuads) {
    Engine.VertX[481] = -7.0f;
    Engine.VertexCount = 1234;
    BuildSurface();
    EXPECT_EQ(Engine.VertexCount, 480);
    ExpectVertices(1, {{320, 140, 50}, {320, 145, 81}, {291, 211, 81}, {320, 209, 50}});
    // The sixth column (S from 6.28) lies almost on the first: only one Y differs.
    ExpectVertices(21, {{320, 140, 50}, {320, 145, 81}, {291, 210, 81}, {320, 209, 50}});
    // Row 1 starts at vertex 25 with (S, T) = (0, pi/10): corner 2 of row 0.
    ExpectVertices(25, {{320, 145, 81}});
    ExpectVertices(477, {{320, 145, 19}, {320, 140, 50}, {320, 209, 50}, {349, 210, 19}});
    EXPECT_EQ(Engine.VertX[481], -7.0f);  // above 480: untouched
}

TEST_F(SurfaceTest, EveryCoordinateIsAWholeNumberInRange) {
    BuildSurface();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int i = 1; i <= 480; ++i) {
        const float x = Engine.VertX[i], y = Engine.VertY[i], z = Engine.VertZ[i];
        EXPECT_EQ(x, std::trunc(x)) << i;
        EXPECT_EQ(y, std::trunc(y)) << i;
        EXPECT_EQ(z, std::trunc(z)) << i;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    }
    EXPECT_EQ(minX, 225.0f);
    EXPECT_EQ(maxX, 415.0f);
    EXPECT_EQ(minY, 140.0f);
    EXPECT_EQ(maxY, 340.0f);
    EXPECT_EQ(minZ, -50.0f);
    EXPECT_EQ(maxZ, 150.0f);
}

TEST_F(SurfaceTest, NeighbouringQuadsShareCornersBitForBit) {
    BuildSurface();
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col + 1 < 6; ++col) {
            const int q = 1 + 4 * (6 * row + col);
            const int next = q + 4;
            // Corners 4 and 3 of a quad are corners 1 and 2 of the next one.
            EXPECT_EQ(std::memcmp(&Engine.VertX[q + 3], &Engine.VertX[next], sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&Engine.VertY[q + 2], &Engine.VertY[next + 1], sizeof(float)), 0);
            EXPECT_EQ(Engine.VertZ[q + 2], Engine.VertZ[next + 1]);
        }
    }
}

TEST_F(SurfaceTest, PointUsesItsFixedOffsetsNotTheCentre) {
    // With centre (0, 0, 0) and radius 10 at S = T = pi/2: A1 = 330, A2 = 240,
    // D1 = -330, D2 = -240, so X = -330, Y = round(cos(S) * -240) = 0, Z = 10.
    const float halfPi = StoreFloat(HalfPi);
    float x = 1, y = 1, z = 1;
    SurfacePoint(halfPi, halfPi, x, y, z, 0, 0, 0, 10);
    EXPECT_EQ(x, -330.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 10.0f);

    // The surface's own arguments: (320 - 100 sin S sin T, 240 - 100 cos S cos T, 50 + 100 sin T).
    SurfacePoint(halfPi, halfPi, x, y, z, 320, 240, 50, 100);
    EXPECT_EQ(x, 220.0f);
    EXPECT_EQ(y, 240.0f);
    EXPECT_EQ(z, 150.0f);
    SurfacePoint(0.0f, 0.0f, x, y, z, 320, 240, 50, 100);
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 140.0f);
    EXPECT_EQ(z, 50.0f);
}

}  // namespace
