// Mode 13h pictures through chafa: half blocks in the picture's own
// colours, and only what changed printed again.
#include "host/terminal/graphics.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

char TermXterm[] = "TERM=xterm-256color";
char ColorTerm[] = "COLORTERM=truecolor";
char* TruecolorEnv[] = {TermXterm, ColorTerm, nullptr};

Picture Flat() {
    Picture picture;
    picture.Width = 320;
    picture.Height = 200;
    picture.Pixels.assign(320 * 200, 0);
    picture.Palette[1] = {255, 0, 0};
    picture.Palette[2] = {0, 0, 255};
    return picture;
}

// The colours the output sets, as "r;g;b".
std::set<std::string> ColoursSet(const std::string& out) {
    std::set<std::string> colours;
    const std::regex sgr("\x1b\\[[34]8;2;([0-9]+;[0-9]+;[0-9]+)m");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator(); ++it)
        colours.insert((*it)[1]);
    return colours;
}

TEST(TerminalGraphics, HalfBlocksShowThePicturesOwnColours) {
    // 160 x 100 cells: each half cell one row of two pixels. Rows red and
    // blue by turns, and a 3-pixel-wide column of black across them: the
    // cells along its edges hold several colours, each half its most common.
    Picture picture = Flat();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) picture.Pixels[size_t(y) * 320 + size_t(x)] = uint8_t(x >= 100 && x < 103 ? 0 : 1 + y % 2);
    }
    PicturePainter painter(TruecolorEnv, true);
    ASSERT_EQ(painter.Kind(), TerminalGraphics::Truecolor);
    const TerminalSize size{160, 100, 0, 0};
    std::string out;
    painter.Paint(picture, {0, 0, 160, 100}, size, true, out);
    EXPECT_NE(out.find("\u2580"), std::string::npos);
    for (const std::string& colour : ColoursSet(out)) {
        EXPECT_TRUE(colour == "255;0;0" || colour == "0;0;255" || colour == "0;0;0") << colour;
    }
}

TEST(TerminalGraphics, OnlyWhatChangedIsPaintedAgain) {
    struct Case {
        const char* Name;
        bool Utf8;
        CellArea Area;  // half blocks at 160 x 100, chafa's block elements or ASCII at 64 x 24
    };
    const Case cases[] = {
        {"halves", true, {0, 0, 160, 100}},
        {"blocks", true, {8, 0, 64, 24}},
        {"ascii", false, {8, 0, 64, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PicturePainter painter(TruecolorEnv, c.Utf8);
        const TerminalSize size{c.Area.Column * 2 + c.Area.Columns, c.Area.Rows, 0, 0};
        const int cells = c.Area.Columns * c.Area.Rows;
        Picture picture = Flat();
        for (size_t i = 0; i < 320 * 100; ++i) picture.Pixels[i] = 1;
        std::string out;

        painter.Paint(picture, c.Area, size, false, out);  // nothing painted yet: all of it
        EXPECT_EQ(painter.CellsPainted(), cells);
        if (!c.Utf8) {
            for (const char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
        }

        out.clear();
        painter.Paint(picture, c.Area, size, false, out);
        EXPECT_EQ(painter.CellsPainted(), 0);
        EXPECT_EQ(out, "");

        // A small square: the tile around it, no more.
        for (int y = 144; y < 152; ++y) {
            for (int x = 162; x < 178; ++x) picture.Pixels[size_t(y) * 320 + size_t(x)] = 2;
        }
        painter.Paint(picture, c.Area, size, false, out);
        EXPECT_GT(painter.CellsPainted(), 0);
        EXPECT_LE(painter.CellsPainted(), 16 * 4);
        EXPECT_NE(out.find("0;0;255"), std::string::npos);

        // The palette alone: everywhere its colour shows.
        picture.Palette[1] = {0, 255, 0};
        out.clear();
        painter.Paint(picture, c.Area, size, false, out);
        EXPECT_GE(painter.CellsPainted(), cells / 2);
        EXPECT_LT(painter.CellsPainted(), cells);
        EXPECT_NE(out.find("0;255;0"), std::string::npos);

        // The terminal was cleared: all of it again.
        painter.Paint(picture, c.Area, size, true, out);
        EXPECT_EQ(painter.CellsPainted(), cells);

        // Another area: all of it, in the new place.
        const CellArea moved{0, 1, c.Area.Columns, c.Area.Rows - 1};
        out.clear();
        painter.Paint(picture, moved, size, false, out);
        EXPECT_EQ(painter.CellsPainted(), moved.Columns * moved.Rows);
        EXPECT_EQ(out.rfind("\x1b[2;1H", 0), 0u);
    }
}

}  // namespace
