// Placeholder until the window display lands.
#include "host/display.h"

bool GraphicalDisplayReachable() { return false; }

std::unique_ptr<Display> OpenWindowDisplay(const Options&) {
    throw HostError("nk3d: the window display is not available yet");
}
