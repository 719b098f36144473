// The terrain scene: its three legs, their Escape jumps, the axis switching
// of leg A and the draw limit and colour level runs.
#include <gtest/gtest.h>

#include <string>

#include "engine/state.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::DemoTest;
using apptest::EscapeAt;

struct Legs {
    uint64_t A, B, C;
    bool operator==(const Legs&) const = default;
};

// Each frame polls Escape once. Leg A delays, leg B waits on the clock, leg C
// does neither: a leg's frames are told apart by what follows their poll.
Legs CountLegs(const apptest::TraceHost& trace) {
    const uint64_t a = trace.DelayMs.size();
    uint64_t polls = 0, c = 0;
    for (const apptest::KeyMark& k : trace.Keys) {
        if (k.Kind != pc::Checkpoint::KeyTest) continue;
        ++polls;
        if (k.Ms >= trace.LastClockMs) ++c;
    }
    return {a, polls - a - c, c};
}

std::ostream& operator<<(std::ostream& out, const Legs& legs) {
    return out << "A " << legs.A << ", B " << legs.B << ", C " << legs.C;
}

TEST_F(DemoTest, TerrainLegsWithoutEscape) {
    ASSERT_EQ(Play(apptest::TerrainProgram), 0);
    EXPECT_EQ(CountLegs(Trace), (Legs{100, 23, 72}));
    EXPECT_EQ(pc::Stats.Renders, 195u);
    // Three milliseconds after each frame of leg A, nothing between frames of leg C.
    for (std::size_t i = 1; i < Trace.DelayMs.size(); ++i) {
        EXPECT_EQ(Trace.DelayMs[i] - Trace.DelayMs[i - 1], 3u);
    }
    // Left for the radial scene.
    EXPECT_EQ(Engine.VertexCount, 2112u);
    EXPECT_EQ(Engine.RotationAxis, 1);
    EXPECT_TRUE(Engine.FillPolygons);
    EXPECT_FALSE(Engine.DrawEdges);
    EXPECT_FALSE(Engine.ClearEachFrame);
    EXPECT_EQ(Engine.ShadeDivisor, 18.0f);
    EXPECT_EQ(Engine.EdgeColor, 253);
    EXPECT_EQ(apptest::TestState.LimitBound, 2112);
    EXPECT_EQ(apptest::TestState.LimitStep, 21);
}

TEST_F(DemoTest, TerrainDrawLimitRunsThroughLegsAAndC) {
    ASSERT_EQ(Play(apptest::TerrainProgram), 0);
    ASSERT_EQ(Trace.Frames.size(), 195u);
    for (int frame = 1; frame <= 100; ++frame) {
        EXPECT_EQ(Trace.Frames[frame - 1].DrawLimit, 4 + 21 * frame) << "leg A frame " << frame;
    }
    for (int frame = 1; frame <= 72; ++frame) {
        const apptest::AfterRender& f = Trace.Frames[123 + frame - 1];
        EXPECT_EQ(f.DrawLimit, 21 + 21 * frame) << "leg C frame " << frame;
        // Below the bound, so handed on as it is.
        EXPECT_EQ(f.VertexIndex, 1 + 4 * ((f.DrawLimit + 2) / 4)) << "leg C frame " << frame;
    }
    EXPECT_EQ(Trace.Frames[99].DrawLimit, 2104);
    EXPECT_EQ(Trace.Frames[194].DrawLimit, 1533);
}

TEST_F(DemoTest, TerrainColorLevelTurnsInTheFirstFrameOfLegC) {
    ASSERT_EQ(Play(apptest::TerrainProgram), 0);
    ASSERT_EQ(Trace.Frames.size(), 195u);
    // Legs A and B leave it alone.
    EXPECT_EQ(Trace.Frames[122].ColorLevel, 253.0f);
    EXPECT_EQ(Trace.Frames[123].ColorLevel, 254.3f);
    EXPECT_EQ(Trace.Frames[123].ColorStep, -1.3f);
    for (int frame = 2; frame <= 72; ++frame) {
        const float level = Trace.Frames[123 + frame - 1].ColorLevel;
        EXPECT_NEAR(level, 254.3 - 1.3 * (frame - 1), 2e-3) << "leg C frame " << frame;
        EXPECT_EQ(Trace.Frames[123 + frame - 1].ColorStep, -1.3f);
    }
    EXPECT_NEAR(apptest::TestState.ColorLevel, 162.0, 2e-3);
}

// The axis that leg A's frames turn about: the one prepared last. After the
// render of frame n the axis stands for the turn of frame n + 1.
TEST_F(DemoTest, TerrainLegASwitchesAxes) {
    ASSERT_EQ(Play(apptest::TerrainProgram), 0);
    const std::string expected =
        "YYYYYYYYYYYXXXXYYYYYYYXXXYYYYYYYYXXYYYYYYYYYXYYYYYYYYYYXXXXXYYYYYYXXXXYYYYYYYXXXYYYYYYYYXXYYYYYYYYYX";
    ASSERT_EQ(expected.size(), 100u);
    std::string turns = "Y";  // frame 1 turns about Y, as prepared in the setup
    for (int frame = 1; frame < 100; ++frame) {
        turns += Trace.Frames[frame - 1].RotationAxis == 1 ? 'X' : 'Y';
    }
    EXPECT_EQ(turns, expected);
}

TEST_F(DemoTest, TerrainEscapeJumps) {
    // Where each frame polls, from a run without keys.
    ASSERT_EQ(Play(apptest::TerrainProgram), 0);
    const std::vector<apptest::KeyMark> polls = Trace.Keys;
    ASSERT_EQ(polls.size(), 195u);
    struct Case {
        const char* what;
        std::size_t poll;  // 1-based over the scene
        Legs legs;
    };
    const Case cases[] = {
        {"frame 40 of leg A: two closing frames", 40, {42, 23, 72}},
        {"frame 100 of leg A: the leg grows by two", 100, {102, 23, 72}},
        {"frame 1 of leg B: counter 20 to 23", 101, {100, 4, 72}},
        {"frame 1 of leg C: counter 67 to 72", 124, {100, 23, 6}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Play(apptest::TerrainProgram, {EscapeAt(polls[c.poll - 1].Ms)}), 0) << c.what;
        EXPECT_EQ(CountLegs(Trace), c.legs) << c.what;
        EXPECT_EQ(pc::Stats.Renders, c.legs.A + c.legs.B + c.legs.C) << c.what;
    }
}

TEST_F(DemoTest, TerrainEscapeInFrame40SetsTheCounterTo98) {
    ASSERT_EQ(Play(apptest::TerrainProgram), 0);
    const uint64_t frame40 = Trace.Keys[39].Ms;
    ASSERT_EQ(Play(apptest::TerrainProgram, {EscapeAt(frame40)}), 0);
    // Frame 40 runs as 98 (no switch), 41 as 99 (a multiple of 11: X) and 42
    // as 100 (a multiple of 5: Y), the draw limit growing on as before.
    EXPECT_EQ(Trace.Frames[39].RotationAxis, 2);
    EXPECT_EQ(Trace.Frames[40].RotationAxis, 1);
    EXPECT_EQ(Trace.Frames[41].RotationAxis, 2);
    EXPECT_EQ(Trace.Frames[41].DrawLimit, 4 + 21 * 42);
}

}  // namespace
