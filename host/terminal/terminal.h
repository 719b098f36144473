// The terminal display (chafa, tickit): the PC's screen drawn in the
// terminal nk3d runs in.
#pragma once

#include "host/display.h"

// True when standard input and output are a terminal that can be drawn on.
bool TerminalReachable();
// The automatic choice's probe: TerminalReachable, and when standard input
// and output are a terminal whose type cannot show pictures (TERM=dumb, a
// terminfo that lacks what the display needs), a one-line notice on
// standard error that the demo plays with no display.
bool TerminalChoosable();
// Throws HostError when the terminal cannot be used.
std::unique_ptr<Display> OpenTerminalDisplay(const Options& options);

inline constexpr DisplayBackend TerminalBackend{TerminalChoosable, OpenTerminalDisplay};
