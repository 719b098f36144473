// The radial height mesh: rings around X 160, Z 100 whose radii are the
// heightmap samples, 24 sectors a ring for 23 steps, cells spiralling upwards.
#include "meshes/radial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/state.h"
#include "meshes/terrain.h"
#include "platform/arith.h"
#include "tests/support/pc_test.h"

namespace {

constexpr int Sectors = 23;
constexpr int PerRing = 24;
constexpr int Rings = 10;
constexpr int Written = 4 * PerRing * Rings;  // 960

struct Vertex {
    float X, Y, Z;
    bool operator==(const Vertex&) const = default;
};

Vertex VertexAt(int k) { return {Engine.VertX[k], Engine.VertY[k], Engine.VertZ[k]}; }

std::vector<Vertex> AllVertices() {
    std::vector<Vertex> v;
    for (int k = 1; k <= MaxVertices + VertexSlack; ++k) v.push_back(VertexAt(k));
    return v;
}

void FillStoreWithNoise(uint32_t seed) {
    for (uint8_t& cell : Engine.HeightMap) {
        seed = seed * 1103515245u + 12345u;
        cell = static_cast<uint8_t>(seed >> 16);
    }
}

class RadialTest : public pctest::PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        InitEngine();
    }
};

TEST_F(RadialTest, PolarPointPlacesOnTheCircle) {
    struct Case {
        int16_t Cx, Cz, Rx, Rz;
        float Angle;
        float X, Z;
    };
    const Case cases[] = {
        {160, 100, 10, 10, 0.0f, 160.0f, 110.0f},
        {160, 100, 40, 40, StoreFloat(HalfPi), 200.0f, StoreFloat(100 + 40 * Cos(Real(StoreFloat(HalfPi))))},
        {0, 0, -5, 7, StoreFloat(Pi), StoreFloat(-5 * Sin(Real(StoreFloat(Pi)))), -7.0f},
        {-3, 2, 255, 0, 1.0f, StoreFloat(-3 + 255 * Sin(1.0_real)), 2.0f},
    };
    for (const Case& c : cases) {
        float x = 0, z = 0;
        PolarPoint(c.Cx, c.Cz, c.Rx, c.Rz, c.Angle, x, z);
        EXPECT_EQ(x, c.X) << c.Angle;
        EXPECT_EQ(z, c.Z) << c.Angle;
    }
}

TEST_F(RadialTest, EqualSamplesGiveCylinders) {
    for (int h : {1, 40, 120, 255}) {
        Engine.HeightMap.fill(static_cast<uint8_t>(h));
        BuildRadialMesh(Sectors, Rings);
        ASSERT_EQ(Engine.VertexCount, Written);
        for (int k = 1; k <= Written; ++k) {
            const Real dx = Engine.VertX[k] - 160.0_real, dz = Engine.VertZ[k] - 100.0_real;
            ASSERT_NEAR(StoreFloat(SquareRoot(dx * dx + dz * dz)), h, 2e-5 * h) << "h " << h << " vertex " << k;
            const int ring = (k - 1) / (4 * PerRing);
            const int corner = (k - 1) % 4;
            const float y = float(100 + 10 * ring + (corner >= 2 ? 10 : 0));
            ASSERT_EQ(Engine.VertY[k], y) << k;
        }
    }
}

TEST_F(RadialTest, FirstQuadStartsAtAngleZero) {
    FillStoreWithNoise(7);
    BuildRadialMesh(Sectors, Rings);
    EXPECT_EQ(VertexAt(1), (Vertex{160, 100, float(100 + Engine.HeightMap[1])}));
    EXPECT_EQ(VertexAt(4), (Vertex{160, 110, float(100 + Engine.HeightMap[24])}));
}

TEST_F(RadialTest, PatternFileLoadFeedsTheRings) {
    pctest::TempFolder files;
    pc::Settings settings = Config;
    settings.DataFolder = files.Path();
    PowerOn(settings);
    std::vector<uint8_t> bytes(1078, 0);
    for (int n = 0; n < 576; ++n) bytes.push_back(static_cast<uint8_t>(n % 256));
    files.Write("relef.bmp", bytes);
    LoadTerrain();
    BuildRadialMesh(Sectors, Rings);
    EXPECT_EQ(VertexAt(1), (Vertex{160, 100, 124}));
    EXPECT_EQ(VertexAt(4), (Vertex{160, 110, 125}));
}

TEST_F(RadialTest, TheExtraSectorEndsJustShortOfAFullTurn) {
    Engine.HeightMap.fill(255);
    BuildRadialMesh(Sectors, Rings);
    // Vertex 93 opens the 24th quad of ring 1: its angle is 7.8e-7 short of
    // 2 pi, so it lies almost on the point at angle 0.
    EXPECT_NEAR(Engine.VertX[93], 160.0f, 0.0002);
    EXPECT_NEAR(Engine.VertZ[93], 355.0f, 0.0002);
    EXPECT_NE(Engine.VertX[93], 160.0f);
    // The ring is then done: vertex 97 opens ring 2 at angle 0 again.
    EXPECT_EQ(VertexAt(97), (Vertex{160, 110, 355}));
    // The step is 2 pi / 23 rounded to 32 bits.
    const float step = 0.2731819748878479f;
    EXPECT_EQ(Engine.VertX[2], StoreFloat(160 + 255 * Sin(Real(step))));
}

TEST_F(RadialTest, CellsSpiralFromRingToRing) {
    FillStoreWithNoise(99);
    BuildRadialMesh(Sectors, Rings);
    // The upper corners of sector s in ring r are the lower corners of the
    // same sector in ring r + 1, raised by 10: the same cells and angles.
    for (int ring = 0; ring + 1 < Rings; ++ring) {
        for (int s = 0; s < PerRing; ++s) {
            const int k = 1 + 4 * (PerRing * ring + s);
            const int up = k + 4 * PerRing;
            ASSERT_EQ(VertexAt(k + 3), (Vertex{Engine.VertX[up], Engine.VertY[up], Engine.VertZ[up]})) << k;
            ASSERT_EQ(VertexAt(k + 2), VertexAt(up + 1)) << k;
        }
    }
    // Sector 24 of ring 1 reads cell 24, the cell of sector 1 of ring 2.
    const int h = Engine.HeightMap[24];
    EXPECT_NEAR(Engine.VertZ[93], 100 + h, 0.0002);
    EXPECT_EQ(Engine.VertZ[97], float(100 + h));
}

TEST_F(RadialTest, WritesNineHundredSixtyVerticesAndNoMore) {
    Engine.VertX.fill(-1.5f);
    Engine.VertY.fill(-2.5f);
    Engine.VertZ.fill(-3.5f);
    FillStoreWithNoise(3);
    BuildRadialMesh(Sectors, Rings);
    EXPECT_EQ(Engine.VertexCount, 960);
    for (int k = 961; k <= MaxVertices + VertexSlack; ++k) ASSERT_EQ(VertexAt(k), (Vertex{-1.5f, -2.5f, -3.5f})) << k;
    for (int k = 1; k <= 960; ++k) ASSERT_NE(Engine.VertY[k], -2.5f) << k;
}

TEST_F(RadialTest, ReadsCellsOneTo255Only) {
    FillStoreWithNoise(11);
    BuildRadialMesh(Sectors, Rings);
    const std::vector<Vertex> first = AllVertices();
    const auto store = Engine.HeightMap;

    Engine.HeightMap[0] ^= 0x5A;
    for (int i = 256; i < HeightMapCells; ++i) Engine.HeightMap[i] ^= 0xA5;
    BuildRadialMesh(Sectors, Rings);
    EXPECT_EQ(AllVertices(), first) << "cell 0 or a cell above 255 was read";

    // Both ends of the range are read.
    for (int cell : {1, 255}) {
        Engine.HeightMap = store;
        Engine.HeightMap[cell] ^= 0x0F;
        BuildRadialMesh(Sectors, Rings);
        EXPECT_NE(AllVertices(), first) << "cell " << cell << " was not read";
    }
    // And the store itself is left as it was.
    Engine.HeightMap = store;
    BuildRadialMesh(Sectors, Rings);
    EXPECT_EQ(Engine.HeightMap, store);
}

// Meshes the demo never builds must still stay inside the store and arrays.
TEST_F(RadialTest, ArgumentsBeyondTheLimitsStayInsideTheStorage) {
    FillStoreWithNoise(5);
    BuildRadialMesh(0, 10);
    EXPECT_EQ(Engine.VertexCount, 0);
    BuildRadialMesh(23, 0);
    EXPECT_EQ(Engine.VertexCount, 0);
    BuildRadialMesh(500, 100);
    EXPECT_LE(Engine.VertexCount, MaxVertices);
    EXPECT_EQ(Engine.VertexCount % 4, 0);
    BuildRadialMesh(65535, 65535);
    EXPECT_LE(Engine.VertexCount, MaxVertices);
    // One step a turn: 2 pi rounded to a float lies just above the 80-bit
    // 2 pi, so one quad makes each ring.
    BuildRadialMesh(1, 2);
    EXPECT_EQ(Engine.VertexCount, 8);
}

}  // namespace
