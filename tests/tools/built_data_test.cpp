// The data files as the build made them: valid for their formats, within
// the demo's storage, and shaped so that each scene shows on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/placement.h"
#include "engine/state.h"
#include "meshes/model.h"
#include "meshes/radial.h"
#include "meshes/terrain.h"
#include "platform/arith.h"
#include "tests/support/pc_test.h"

namespace {

std::vector<uint8_t> BuiltFile(const std::string& name) {
    std::ifstream in(std::string(NK3D_BUILT_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Dword(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
int16_t Word(const std::vector<uint8_t>& b, std::size_t at) { return Low16(b[at] | b[at + 1] << 8); }

class BuiltDataTest : public pctest::PcTest {
protected:
    void SetUp() override {
        Config.DataFolder = NK3D_BUILT_DATA;
        PcTest::SetUp();
        InitEngine();
    }
};

TEST_F(BuiltDataTest, HeightmapIsA24By24EightBitBmp) {
    const std::vector<uint8_t> bmp = BuiltFile("relef.bmp");
    ASSERT_EQ(bmp.size(), 1078u + 24 * 24);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Dword(bmp, 2), bmp.size());
    EXPECT_EQ(Dword(bmp, 10), 1078u);
    EXPECT_EQ(Dword(bmp, 14), 40u);
    EXPECT_EQ(Dword(bmp, 18), 24u);
    EXPECT_EQ(Dword(bmp, 22), 24u);
    EXPECT_EQ(Word(bmp, 26), 1);
    EXPECT_EQ(Word(bmp, 28), 8);
    EXPECT_EQ(Dword(bmp, 30), 0u);
}

TEST_F(BuiltDataTest, TerrainHasHighGroundAndLowGround) {
    LoadTerrain();
    ASSERT_EQ(Engine.VertexCount, 2113);
    float low = 1e9f, high = -1e9f;
    for (int k = 1; k <= 2116; ++k) {
        low = std::min(low, Engine.VertY[k]);
        high = std::max(high, Engine.VertY[k]);
    }
    EXPECT_GE(high - low, 600.0f) << "a landscape, not a plain";
    EXPECT_GE(high, 1100.0f) << "a peak near the top sample";
}

// The rings are centred at x 160 and drawn about z 1100: radii of 30 to 130
// keep them well inside the screen however they tumble.
TEST_F(BuiltDataTest, RingRadiiKeepTheStackOnScreen) {
    LoadTerrain();
    for (int cell = 1; cell <= 255; ++cell) {
        EXPECT_GE(Engine.HeightMap[cell], 30) << "cell " << cell;
        EXPECT_LE(Engine.HeightMap[cell], 130) << "cell " << cell;
    }
    BuildRadialMesh(23, 10);
    ASSERT_EQ(Engine.VertexCount, 960);
    TranslateVertices(0.0f, -100.0f, 1000.0f);
    for (int k = 1; k <= 960; ++k) {
        const Real factor = (500 + Real(Engine.VertZ[k])) / 500;
        const Real x = 159 - (159 - Real(Engine.VertX[k])) / factor;
        const Real y = 100 - (100 - Real(Engine.VertY[k])) / factor;
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 319);
        ASSERT_GE(y, 0);
        ASSERT_LE(y, 199);
    }
}

TEST_F(BuiltDataTest, ModelFitsTheColourTable) {
    const std::vector<uint8_t> file = BuiltFile("samolet3.3d");
    ASSERT_GE(file.size(), 2u);
    const int n = Word(file, 0);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 180) << "quads past 45 have no colour of the model's own";
    EXPECT_EQ(n % 4, 0) << "whole quads";
    EXPECT_EQ(file.size(), 2u + 6 * n) << "nothing after the vertices";

    Engine.ModelName = "samolet3.3d";
    Engine.VertexCount = 1;
    LoadModel();
    EXPECT_EQ(Engine.VertexCount, n);
    // About the screen centre, as the scene expects.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int k = 1; k <= n; ++k) {
        minX = std::min(minX, Engine.VertX[k]);
        maxX = std::max(maxX, Engine.VertX[k]);
        minY = std::min(minY, Engine.VertY[k]);
        maxY = std::max(maxY, Engine.VertY[k]);
    }
    EXPECT_NEAR((minX + maxX) / 2, 160.0f, 20.0f);
    EXPECT_NEAR((minY + maxY) / 2, 100.0f, 30.0f);
}

TEST_F(BuiltDataTest, LogoFitsTheScreenAtEveryZoomStep) {
    const std::vector<uint8_t> file = BuiltFile("norvik.2d");
    ASSERT_GE(file.size(), 2u);
    const int count = Word(file, 0);
    EXPECT_GT(count, 1);
    EXPECT_LE(count, 1000);
    EXPECT_EQ(count % 2, 0) << "every point has its partner";
    ASSERT_EQ(file.size(), 2u + 6 * count);
    for (int step = 1; step <= 20; ++step) {
        for (const Real scale : {1 + Real(1) / step, Real(1) / step + 1.003_real}) {
            for (int k = 0; k < count; ++k) {
                const int x = Word(file, 2 + 6 * k), y = Word(file, 4 + 6 * k);
                const int64_t sx = RoundToInt64((x + step) / scale), sy = RoundToInt64((y + step) / scale);
                ASSERT_TRUE(sx >= 0 && sx <= 319 && sy >= 0 && sy <= 199)
                    << "point " << k + 1 << " (" << x << ", " << y << ") at step " << step;
            }
        }
    }
}

}  // namespace
