// The terminal display (chafa, tickit): the PC's screen drawn in the
// terminal nk3d runs in.
#pragma once

#include "host/display.h"

// True when standard input and output are a terminal that can be drawn on.
bool TerminalReachable();
// Throws HostError when the terminal cannot be used.
std::unique_ptr<Display> OpenTerminalDisplay(const Options& options);

inline constexpr DisplayBackend TerminalBackend{TerminalReachable, OpenTerminalDisplay};
