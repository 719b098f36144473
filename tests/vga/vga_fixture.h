// A powered-on model PC in mode 13h, in virtual time, and the window as a
// plain array the tests compare whole against the picture they expect.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/host.h"
#include "tests/support/pc_test.h"
#include "vga/framebuffer.h"

using WindowImage = std::array<uint8_t, pc::WindowSize>;

// Offset of pixel (x, y) as the 16-bit offset register forms it.
inline uint16_t OffsetOf(int x, int y) { return static_cast<uint16_t>((x + 320 * y) & 0xFFFF); }

class VgaTest : public pctest::PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        InitVga();
        InitMode13();
        Expected.fill(0);
    }

    // The whole window must equal Expected; reports the first few bytes that differ.
    void ExpectWindow() const {
        int reported = 0;
        for (uint32_t i = 0; i < pc::WindowSize && reported < 8; ++i) {
            if (pc::Vga.Window[i] != Expected[i]) {
                ADD_FAILURE() << "offset " << i << " (x " << i % 320 << ", y " << i / 320 << "): got "
                              << int{pc::Vga.Window[i]} << ", expected " << int{Expected[i]};
                ++reported;
            }
        }
    }

    void FillBoth(uint8_t value) {
        std::memset(pc::Vga.Window, value, pc::WindowSize);
        Expected.fill(value);
    }

    WindowImage Expected{};
};
