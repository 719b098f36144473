// Placement: offsets reach exactly slots 1 to VertexCount, and the centre is
// the midpoint of the bounding box.
#include "engine/placement.h"

#include <gtest/gtest.h>

#include "engine/state.h"
#include "tests/engine/engine_fixture.h"

namespace {

using PlacementTest = EngineTest;

void ExpectCenter(float x, float y, float z, int obj = 1) {
    EXPECT_EQ(Engine.ObjectCenter[obj].X, x);
    EXPECT_EQ(Engine.ObjectCenter[obj].Y, y);
    EXPECT_EQ(Engine.ObjectCenter[obj].Z, z);
}

TEST_F(PlacementTest, CenterOfTwoVertices) {
    SetVertex(1, 0, 0, 0);
    SetVertex(2, 10, -4, 6);
    Engine.VertexCount = 2;
    ComputeCenter(1);
    ExpectCenter(5, -2, 3);
}

TEST_F(PlacementTest, CenterIsTheBoxMidpointNotTheMean) {
    SetVertex(1, 0, 7, -1);
    SetVertex(2, 1, 7, -9);
    SetVertex(3, 10, 7, 3);
    SetVertex(4, 99, 99, 99);  // past the count: not in the box
    Engine.VertexCount = 3;
    ComputeCenter(2);
    ExpectCenter(5, 7, -3, 2);
    ExpectCenter(160, 100, 100, 1);  // other entries untouched
}

TEST_F(PlacementTest, CenterOfOneOrNoVertexIsVertexOne) {
    for (uint16_t count : {uint16_t{0}, uint16_t{1}}) {
        SetVertex(1, 3, 4, 5);
        SetVertex(2, 100, 100, 100);
        Engine.VertexCount = count;
        ComputeCenter(1);
        ExpectCenter(3, 4, 5);
    }
}

TEST_F(PlacementTest, TranslateReachesSlotsOneToVertexCountOnly) {
    for (int i = 1; i <= 8; ++i) SetVertex(i, float(i), float(10 * i), float(100 * i));
    Engine.VertexCount = 6;  // the last quad reaches slots 7 and 8: not moved
    TranslateVertices(-169, -150, 100);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(Engine.VertX[i], float(i) - 169) << i;
        EXPECT_EQ(Engine.VertY[i], float(10 * i) - 150) << i;
        EXPECT_EQ(Engine.VertZ[i], float(100 * i) + 100) << i;
    }
    for (int i = 7; i <= 8; ++i) {
        EXPECT_EQ(Engine.VertX[i], float(i)) << i;
        EXPECT_EQ(Engine.VertZ[i], float(100 * i)) << i;
    }
    ComputeCenter(1);
    ExpectCenter(3.5f - 169, 35 - 150, 350 + 100);
}

TEST_F(PlacementTest, TranslateWithNoVerticesChangesNothing) {
    SetVertex(1, 1, 2, 3);
    Engine.VertexCount = 0;
    TranslateVertices(5, 5, 5);
    EXPECT_EQ(Engine.VertX[1], 1.0f);
    EXPECT_EQ(Engine.VertY[1], 2.0f);
    EXPECT_EQ(Engine.VertZ[1], 3.0f);
}

}  // namespace
