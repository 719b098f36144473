// What the parts of the model PC share among themselves and nobody else
// needs: the settings of the last power-on, the attached host, the one
// checkpoint path, and each part's reset.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace pc::machine {

extern Settings Config;  // as given to the last PowerOn
extern Host* Attached;   // never null: a do-nothing host when none is attached

// Every checkpoint of every kind goes through here, so that the host and
// the frame log see exactly the same points.
void Pass(Checkpoint kind);

// Virtual time: moves the clock on to the given milliseconds since start
// (never back). Used by a key read that finds the buffer empty.
void AdvanceVirtualTimeTo(uint64_t msSinceStart);

// One job to the drawing threads, which must be there; its ticket.
uint64_t HandOver(WindowJob run, const WindowJobArgs& args);
// The drawing threads are shown every job handed over so far (they go in
// batches otherwise); at every checkpoint, where a picture is complete.
void HandOverDrawing();

// Each part back in its power-on state.
void ResetAdapter();
void ResetConsole();
void ResetClock();
void ResetKeyboard();
void ResetFiles();
void ResetRunTime();

}  // namespace pc::machine
