// Palette presets and fades, built on single palette entries.
#pragma once

#include <cstdint>

void SetGreyPalette();
void SetScenePalette();
bool PaletteHasColor();
void FadePalette(uint8_t mode, int8_t step);
