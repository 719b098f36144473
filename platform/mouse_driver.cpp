// Interrupt 33h: the mouse driver. This PC has none unless a test powers it
// on with one, and then the call answers AX = 0 as DOS does with no driver
// loaded.
#include "platform/machine.h"

namespace pc {

void MouseInterrupt(Registers& regs) {
    if (machine::Config.Mouse != nullptr) {
        machine::Config.Mouse(regs);
    } else {
        regs.AX = 0;
    }
}

}  // namespace pc
