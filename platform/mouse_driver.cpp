// Interrupt 33h: the mouse driver. This PC has none unless a test installs
// one, and then the call answers AX = 0 as DOS does with no driver loaded.
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {

namespace {

MouseDriver InstalledDriver = nullptr;  // what answers interrupt 33h; none on this PC

}  // namespace

namespace machine {

void ResetMouseDriver() { InstalledDriver = nullptr; }

}  // namespace machine

void MouseInterrupt(Registers& regs) {
    if (InstalledDriver != nullptr) {
        InstalledDriver(regs);
    } else {
        regs.AX = 0;
    }
}

void InstallMouseDriver(MouseDriver driver) { InstalledDriver = driver; }

}  // namespace pc
