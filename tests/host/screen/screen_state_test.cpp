// The one screen watch: what counts as a change for each watcher, and that
// an untouched screen is never compared again.
#include <gtest/gtest.h>

#include <cstring>

#include "host/screen/screen_state.h"
#include "tests/support/pc_test.h"

namespace {

class ScreenWatchTest : public pctest::PcTest {
protected:
    // Into mode 13h through the BIOS, as the demo does.
    static void Graphics() { pc::BiosSetVideoMode(pc::Mode13h); }
    static void Plot(uint32_t at, uint8_t colour) { pc::SegmentMemory(0xA000)[at] = colour; }
    static void SetDac(uint8_t index, uint8_t red) {
        pc::PortOut(pc::DacWriteIndexPort, index);
        pc::PortOut(pc::DacDataPort, red);
        pc::PortOut(pc::DacDataPort, 0);
        pc::PortOut(pc::DacDataPort, 0);
    }
};

TEST_F(ScreenWatchTest, TheFirstLookIsAChangeAndAnUntouchedScreenIsNot) {
    ScreenWatch watch;
    EXPECT_TRUE(watch.Changed());
    EXPECT_TRUE(watch.Seen().Text);
    EXPECT_FALSE(watch.Changed());
    Graphics();
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Seen().Text);
    EXPECT_EQ(watch.Seen().Mode, pc::Mode13h);
    // Touched but drawn the same: no change.
    Plot(5, pc::Vga.Window[5]);
    EXPECT_FALSE(watch.Changed());
    Plot(5, uint8_t(pc::Vga.Window[5] + 1));
    EXPECT_TRUE(watch.Changed());
    EXPECT_EQ(watch.Seen().Window[5], pc::Vga.Window[5]);
}

TEST_F(ScreenWatchTest, ThePaletteCountsInGraphicsAndInTextOnlyWhenNamed) {
    ScreenWatch plain, logged({.TextPalette = true, .Cursor = false});
    plain.Changed();
    logged.Changed();
    SetDac(1, 63);  // text mode: the text colours are fixed
    EXPECT_FALSE(plain.Changed());
    EXPECT_TRUE(logged.Changed());
    Graphics();
    plain.Changed();
    SetDac(1, 12);
    EXPECT_TRUE(plain.Changed());
}

TEST_F(ScreenWatchTest, TheCursorCountsOnlyForTheDisplaysEvenUntouched) {
    ScreenWatch recorder, display({.TextPalette = false, .Cursor = true});
    recorder.Changed();
    display.Changed();
    // A cursor moved by hand touches nothing, as a new line may not.
    pc::Console.CursorRow += 1;
    EXPECT_FALSE(recorder.Changed());
    EXPECT_TRUE(display.Changed());
    EXPECT_EQ(display.Seen().CursorRow, pc::Console.CursorRow);
    EXPECT_FALSE(display.Changed());
}

TEST_F(ScreenWatchTest, SameScreenComparesWhatTheAspectsName) {
    ScreenWatch watch;
    watch.Changed();
    ScreenState copy = watch.Seen();
    copy.CursorColumn += 1;
    EXPECT_TRUE(SameScreen(copy, watch.Seen(), {}));
    EXPECT_FALSE(SameScreen(copy, watch.Seen(), {.TextPalette = false, .Cursor = true}));
    copy.Cells[0][0][0] ^= 1;
    EXPECT_FALSE(SameScreen(copy, watch.Seen(), {}));
}

}  // namespace
