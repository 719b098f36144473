// Palette presets and fades, built on single palette entries. No engine field
// is read or written here.
#pragma once

#include <cstdint>

// Entry i := the grey i / 4, a ramp from 0 to 63.
void SetGreyPalette();
// The scenes' colours: reds at 100 to 140 and 200 to 255, greys at 16 to 30, and entries 0,
// 1, 2, 4, 11, 14 and 15; every other entry keeps its levels.
void SetScenePalette();
// Whether any entry has a level other than 0.
bool PaletteHasColor();
// Lowers every level above 0 by step (modulo 64 in the DAC), a pass every 3 hundredths: mode 1
// until all is black, mode 2 also ends past pass 251, or past pass 66 with a key waiting (the
// key stays); any other mode does nothing.
void FadePalette(uint8_t mode, int8_t step);
