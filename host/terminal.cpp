// Placeholder until the terminal display lands.
#include "host/display.h"

bool TerminalReachable() { return false; }

std::unique_ptr<Display> OpenTerminalDisplay(const Options&) {
    throw HostError("nk3d: the terminal display is not available yet");
}
