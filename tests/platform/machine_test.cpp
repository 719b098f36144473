// Power-on puts every part of the PC back in its start state; the mouse
// call without a driver.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host.h"
#include "platform/keys.h"
#include "tests/support/pc_test.h"

namespace {

using pctest::PcTest;
using pctest::RecordingHost;

using MachineTest = PcTest;

void NoOp() {}

TEST_F(MachineTest, PowerOnResetsEverything) {
    // The test hardware of the power-on before is gone with its settings.
    pc::Settings odd = Config;
    odd.RefusesMode13h = true;
    odd.FailsConsoleWrites = true;
    odd.Mouse = [](pc::Registers& r) { r.AX = 0xFFFF; };
    pc::PowerOn(odd);
    RecordingHost host;
    pc::AttachHost(&host);
    // Disturb every part.
    pc::BiosSetVideoMode(pc::Mode13h);
    std::memset(pc::Vga.Window, 9, pc::WindowSize);
    pc::PortOut(pc::DacWriteIndexPort, 3);
    pc::PortOut(pc::DacDataPort, 1);
    pc::PortOut(pc::DacReadIndexPort, 8);
    pc::Console.Cells[3][3][1] = 0x4F;
    pc::Console.Attribute = 0x1E;
    pc::Console.StartupAttribute = 0x1E;
    pc::Console.CursorRow = 7;
    pc::PressKey({'a', 0});
    pc::PressKey(pc::key::Scan(pc::key::Up));
    pc::ReadKey();  // the zero of the arrow: its scan code is pending
    pc::Delay(1234);
    pc::ExitProc = NoOp;
    pc::CountRender();

    Config.Keys = {pctest::CharAt(5, 'k')};
    PowerOn(Config);

    uint8_t fresh[256][3];
    pc::LoadDefaultPalette(fresh);
    EXPECT_EQ(pc::Vga.Mode, 3);
    EXPECT_EQ(0, std::memcmp(pc::Vga.Dac, fresh, sizeof fresh));
    for (uint32_t i = 0; i < pc::WindowSize; ++i) ASSERT_EQ(pc::Vga.Window[i], 0);
    EXPECT_EQ(pc::Vga.WriteIndex | pc::Vga.WriteComponent | pc::Vga.ReadIndex | pc::Vga.ReadComponent, 0);
    for (const auto& row : pc::Console.Cells) {
        for (const auto& cell : row) {
            ASSERT_EQ(cell[0], ' ');
            ASSERT_EQ(cell[1], 7);
        }
    }
    EXPECT_EQ(pc::Console.Attribute, 7);
    EXPECT_EQ(pc::Console.StartupAttribute, 7);
    EXPECT_EQ(pc::Console.CursorRow, 0);
    EXPECT_EQ(pc::Console.CursorColumn, 0);
    EXPECT_EQ(pc::MillisecondsSinceStart(), 0u);
    EXPECT_EQ(pc::ExitProc, nullptr);
    EXPECT_EQ(pc::Stats.Renders, 0u);
    EXPECT_EQ(pc::Stats.Checkpoints, 0u);
    pc::Registers regs{5, 6, 7, 8};
    pc::MouseInterrupt(regs);
    EXPECT_EQ(regs.AX, 0);
    // The old keys and the pending scan code are gone; the new script is loaded.
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 'k');
    // No host is attached any more.
    EXPECT_EQ(host.Checkpoints.size(), 2u);
    EXPECT_EQ(pc::WriteLine("written"), 0);
    pc::BiosSetVideoMode(pc::Mode13h);
    EXPECT_EQ(pc::BiosGetVideoMode(), pc::Mode13h);
}

TEST_F(MachineTest, MouseCallWithoutADriverAnswersAxZero) {
    pc::Registers regs{0, 1, 2, 3};
    pc::MouseInterrupt(regs);
    EXPECT_EQ(regs.AX, 0);
    EXPECT_EQ(regs.BX, 1);
    EXPECT_EQ(regs.CX, 2);
    EXPECT_EQ(regs.DX, 3);
}

TEST_F(MachineTest, AnInstalledMouseDriverAnswersTheCall) {
    Config.Mouse = [](pc::Registers& r) {
        if (r.AX == 0) {
            r.AX = 0xFFFF;
            r.BX = 2;
        }
    };
    PowerOn(Config);
    pc::Registers regs{0, 0, 0, 0};
    pc::MouseInterrupt(regs);
    EXPECT_EQ(regs.AX, 0xFFFF);
    EXPECT_EQ(regs.BX, 2);
    Config.Mouse = nullptr;
    PowerOn(Config);
    pc::MouseInterrupt(regs);
    EXPECT_EQ(regs.AX, 0);
}

}  // namespace
