// The host options: how the model PC meets this machine, as a DOS
// emulator's settings would. The demo itself takes none.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc.h"

enum class DisplayKind : uint8_t { Auto, Window, Terminal, None };

struct Options {
    DisplayKind Display = DisplayKind::Auto;
    std::string DataFolder;            // empty: the data built with the program
    pc::ClockGranularity Clock = pc::ClockGranularity::Bios;
    bool VirtualTime = false;          // as given; none and timedemo imply it
    std::vector<pc::ScriptedKey> Keys; // --keys, parsed
    std::string Record;                // --record FILE, empty for none
    std::string FrameLog;              // --frame-log FILE, empty for none
    bool Timedemo = false;
    int Scale = 0;                     // 0: fit the desktop
    bool Fullscreen = false;
    bool NoAspect = false;
};

// A failure of the host itself (no display, no ffmpeg, an unwritable
// recording): one line on standard error and exit code 70.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
inline constexpr int HostErrorExitCode = 70;
inline constexpr int UsageExitCode = 64;
