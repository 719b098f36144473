// The program's run sequence and the credits screen, cell for cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/credits.h"
#include "app/program.h"
#include "engine/state.h"
#include "tests/app/app_fixture.h"
#include "tests/support/credits.h"
#include "vga/framebuffer.h"

namespace {

using apptest::DemoTest;
using apptest::EscapeAt;

constexpr uint64_t AllRenders = 599 + 195 + 66 + 446;

using pctest::CreditLines;

void CreditsProgram() {
    pc::ConsoleStartup();
    InitVga();
    InitMode13();
    ShowCredits();
}

// Every cell of the screen: the written characters in their colours, the
// rest blank in the start-up attribute.
void ExpectCreditsScreen(uint8_t startup) {
    for (int row = 0; row < pc::TextRows; ++row) {
        const std::string text = row < 7 ? CreditLines[row] : "";
        for (int col = 0; col < pc::TextColumns; ++col) {
            const bool written = col < static_cast<int>(text.size());
            uint8_t attribute = startup;
            if (written) {
                attribute = row == 0 ? static_cast<uint8_t>((startup & 0xF0) | 14)
                                     : static_cast<uint8_t>((startup & 0x80) | 0x10 | 14);
            }
            const uint8_t character = written ? static_cast<uint8_t>(text[col]) : ' ';
            EXPECT_EQ(pc::Console.Cells[row][col][0], character) << "row " << row + 1 << " column " << col + 1;
            EXPECT_EQ(pc::Console.Cells[row][col][1], attribute) << "row " << row + 1 << " column " << col + 1;
        }
    }
}

TEST(CreditTexts, HaveTheirLengths) {
    EXPECT_EQ(CreditLines[2].size(), 33u);
    EXPECT_EQ(CreditLines[3].size(), 33u);
    EXPECT_EQ(CreditLines[4].size(), 33u);
    EXPECT_EQ(CreditLines[6].size(), 32u);
}

TEST_F(DemoTest, CreditsScreenCellForCell) {
    // Light grey on black, as the PC starts; then a console that was left
    // white on green: the screen keeps that wherever nothing is written.
    for (uint8_t startup : {uint8_t{0x07}, uint8_t{0x2F}}) {
        PowerOn(Config);
        apptest::ResetDemoState();
        pc::Console.Cells[0][0][1] = startup;
        pctest::RecordingHost host;
        pc::AttachHost(&host);
        ASSERT_EQ(pc::Boot(CreditsProgram), 0);
        pc::AttachHost(nullptr);
        ExpectCreditsScreen(startup);
        EXPECT_EQ(host.Lines, CreditLines);
        EXPECT_EQ(pc::Vga.Mode, 2);
        EXPECT_EQ(pc::Console.CursorRow, 7);
        EXPECT_EQ(pc::Console.CursorColumn, 0);
        // The fade before the switch took every colour out of the palette.
        int lit = 0;
        for (const auto& entry : pc::Vga.Dac) lit += entry[0] + entry[1] + entry[2];
        EXPECT_EQ(lit, 0);
    }
}

TEST_F(DemoTest, FailedCreditWriteEndsTheProgram) {
    pc::Settings failing = Config;
    failing.FailsConsoleWrites = true;
    pc::PowerOn(failing);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pc::Boot(CreditsProgram), 101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 101 at ShowCredits.\n");

    // A host that cannot take the third line: the program ends there.
    struct Refuser : pctest::RecordingHost {
        bool OnConsoleLine(std::string_view line) override {
            RecordingHost::OnConsoleLine(line);
            return Lines.size() < 3;
        }
    } refuser;
    PowerOn(Config);
    pc::AttachHost(&refuser);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pc::Boot(CreditsProgram), 101);
    pc::AttachHost(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 101 at ShowCredits.\n");
    EXPECT_EQ(refuser.Lines.size(), 3u);
    EXPECT_EQ(pc::Console.Cells[3][0][0], ' ');  // line 4 never written
}

TEST_F(DemoTest, DemoPlaysThroughToTheCredits) {
    ASSERT_EQ(Play(DemoProgram), 0);
    EXPECT_EQ(pc::Stats.Renders, AllRenders);
    ExpectCreditsScreen(pc::StartupAttribute);
    EXPECT_EQ(pc::Vga.Mode, 2);
    // The logo intro ran on the aircraft's picture and left its bookkeeping.
    EXPECT_EQ(Engine.BaseColor, 55);
    EXPECT_EQ(Engine.LogoCount, 4);
    // The last thing the program did was read a key.
    ASSERT_FALSE(Trace.Keys.empty());
    EXPECT_EQ(Trace.Keys.back().Kind, pc::Checkpoint::KeyRead);
}

TEST_F(DemoTest, CreditsStayUntilAKeyIsPressed) {
    constexpr uint64_t Late = 600'000;
    ASSERT_EQ(Play(DemoProgram, {pctest::CharAt(Late, 'k')}), 0);
    EXPECT_EQ(Trace.EndMs, Late);
    EXPECT_GT(Late, Trace.FirstTextModeMs + 1000);

    // A key pressed after the last scene's last poll is seen by the fade
    // after the logo, which stops and leaves it waiting; the final read then
    // takes it, and the credits stay for the one second only.
    const uint64_t lastPoll = Trace.KeysAfter(AllRenders).front().Ms;
    ASSERT_EQ(Play(DemoProgram, {pctest::CharAt(lastPoll + 1, 'k'), pctest::CharAt(Late, 'k')}), 0);
    ASSERT_TRUE(Trace.SeenTextMode);
    EXPECT_GE(Trace.EndMs - Trace.FirstTextModeMs, 1000u);
    EXPECT_LT(Trace.EndMs - Trace.FirstTextModeMs, 1000u + 60u);
    ExpectCreditsScreen(pc::StartupAttribute);
}

TEST_F(DemoTest, EscapeInTheAircraftSceneStillEndsOnTheCredits) {
    ASSERT_EQ(Play(DemoProgram), 0);
    const uint64_t firstAircraftPoll = Trace.KeysAfter(599 + 195 + 66).front().Ms;
    ASSERT_EQ(Play(DemoProgram, {EscapeAt(firstAircraftPoll)}), 0);
    EXPECT_EQ(pc::Stats.Renders, 599u + 195u + 66u + 1u);
    EXPECT_EQ(Engine.BaseColor, 55);  // the logo intro played in full
    ExpectCreditsScreen(pc::StartupAttribute);
}

TEST_F(DemoTest, MissingDataFileEndsTheProgramInMode13h) {
    struct Case {
        const char* file;
        int exitCode;
        uint64_t renders;
    };
    const Case cases[] = {
        {"relef.bmp", 2, 599},
        {"samolet3.3d", 2, 599 + 195 + 66},
        {"norvik.2d", 2, AllRenders},
    };
    for (const Case& c : cases) {
        WriteDataFiles();
        std::remove((Data.Path() + "/" + c.file).c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(Play(DemoProgram), c.exitCode) << c.file;
        const std::string err = testing::internal::GetCapturedStderr();
        // The place names the operation and the file.
        EXPECT_EQ(err.rfind("Runtime error 2 at ", 0), 0u) << err;
        EXPECT_NE(err.find(std::string("(") + c.file + ").\n"), std::string::npos) << err;
        EXPECT_EQ(pc::Stats.Renders, c.renders) << c.file;
        EXPECT_EQ(pc::Vga.Mode, pc::Mode13h) << c.file;
    }
}

}  // namespace
