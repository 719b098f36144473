// The window display (SDL2): the PC's screen in a window of this machine's
// desktop.
#pragma once

#include "host/display.h"

// True when a window can be opened (a graphical display is named and SDL's
// video starts).
bool GraphicalDisplayReachable();
// Throws HostError when no window can be opened.
std::unique_ptr<Display> OpenWindowDisplay(const Options& options);

inline constexpr DisplayBackend WindowBackend{GraphicalDisplayReachable, OpenWindowDisplay};
