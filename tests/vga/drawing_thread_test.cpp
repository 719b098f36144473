// The window drawn on the PC's drawing thread: every drawing call handed
// over leaves the very bytes (and the polygon's edge table) the calls made
// here leave, through a ring that wraps many times, and whatever looks at
// the window or changes it waits for the drawing first.
#include <sched.h>

#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "tests/vga/vga_fixture.h"
#include "vga/line.h"
#include "vga/polygon.h"

namespace {

// A fixed walk through every drawing call: lines that wrap the window and
// lines off it, quads, triangles, a hexagon and a two-corner "polygon",
// spans past the window's end, pixels and clears. Enough calls to go
// round the drawing thread's ring several times.
void DrawEverything() {
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int16_t>(static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range)) - range / 4);
    };
    ClearScreen(3);
    for (int i = 0; i < 20000; ++i) {
        const auto color = static_cast<uint8_t>(i);
        switch (i % 7) {
        case 0:
        case 1:
            DrawLine(next(400), next(260), next(400), next(260), color);
            break;
        case 2: {
            const Point quad[4] = {{next(400), next(260)}, {next(400), next(260)}, {next(400), next(260)},
                                   {next(400), next(260)}};
            FillPolygon(4, quad, color);
            break;
        }
        case 3: {
            const Point triangle[3] = {{next(400), next(260)}, {next(400), next(260)}, {next(400), next(260)}};
            FillPolygon(3, triangle, color);
            break;
        }
        case 4: {
            const Point hexagon[6] = {{next(400), next(260)}, {next(400), next(260)}, {next(400), next(260)},
                                      {next(400), next(260)}, {next(400), next(260)}, {next(400), next(260)}};
            FillPolygon(6, hexagon, color);
            const Point two[2] = {{0, 0}, {50, 50}};
            FillPolygon(2, two, color);
            break;
        }
        case 5:
            FillSpan(next(400), next(260), static_cast<uint16_t>(next(900) + 225), color);
            PutPixel(next(400), next(260), color);
            break;
        default:
            if (i % 1000 == 6) ClearScreen(color);
            DrawLine(-30000, 5, 30000, 190, color);  // beyond the error's shortcut: the literal stepper
            break;
        }
    }
}

struct Drawn {
    std::vector<uint8_t> Window;
    std::vector<EdgeRow> Edges;
    uint64_t Touches;
};

Drawn Take() {
    return {std::vector<uint8_t>(pc::Vga.Window, pc::Vga.Window + pc::WindowSize),
            std::vector<EdgeRow>(EdgeTable, EdgeTable + EdgeRows), pc::ScreenTouches};
}

class DrawingThread : public VgaTest {
protected:
    void TearDown() override {
        pc::StopDrawingAside();  // also after a failed assertion
        VgaTest::TearDown();
    }
};

TEST_F(DrawingThread, DrawsTheBytesTheCallsWouldDrawHere) {
    const uint64_t touchesBefore = pc::ScreenTouches;
    DrawEverything();
    const Drawn here = Take();

    PowerOn(Config);
    InitVga();
    InitMode13();
    ASSERT_TRUE(pc::StartDrawingAside());
    DrawEverything();
    pc::FinishDrawing();
    const Drawn aside = Take();
    pc::StopDrawingAside();

    EXPECT_TRUE(here.Window == aside.Window);
    EXPECT_TRUE(std::equal(here.Edges.begin(), here.Edges.end(), aside.Edges.begin(), [](EdgeRow a, EdgeRow b) {
        return a.XMin == b.XMin && a.XMax == b.XMax;
    }));
    // Every call handed over counts as the window taken (a polygon with no
    // span on the screen too): the watchers never miss a change.
    EXPECT_GE(aside.Touches - touchesBefore, here.Touches - touchesBefore);
}

TEST_F(DrawingThread, WhatLooksAtOrChangesTheWindowWaitsForTheDrawing) {
    ASSERT_TRUE(pc::StartDrawingAside());
    // The program's own pointer to the window: every line before is there.
    for (int i = 0; i < 5000; ++i) DrawLine(0, 0, 319, 199, static_cast<uint8_t>(i | 1));
    const uint8_t* window = pc::SegmentMemory(0xA000);
    EXPECT_EQ(window[0], uint8_t(4999 | 1));
    EXPECT_EQ(window[319 + 320 * 199], uint8_t(4999 | 1));
    // The mode set clears the window after the drawing, not before it.
    for (int i = 0; i < 5000; ++i) ClearScreen(9);
    InitMode13();
    pc::StopDrawingAside();
    Expected.fill(0);
    ExpectWindow();
}

TEST_F(DrawingThread, WithoutAWindowNothingIsDrawn) {
    ASSERT_TRUE(pc::StartDrawingAside());
    VideoSegment = 0;  // as before InitVga
    const uint64_t touches = pc::ScreenTouches;
    ClearScreen(7);
    DrawLine(0, 0, 10, 10, 7);
    const Point quad[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    FillPolygon(4, quad, 7);
    pc::StopDrawingAside();
    EXPECT_EQ(pc::ScreenTouches, touches);
    ExpectWindow();
    InitVga();
}

TEST_F(DrawingThread, IsNotStartedOnOneProcessor) {
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_FALSE(pc::StartDrawingAside());
    EXPECT_FALSE(pc::DrawingAside);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    // Drawing is then done at once, here.
    DrawLine(0, 0, 3, 0, 5);
    Expected[0] = Expected[1] = Expected[2] = Expected[3] = 5;
    ExpectWindow();
}

}  // namespace
