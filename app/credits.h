// The credits screen in 80 x 25 text mode.
#pragma once

// Fades the palette to black, then writes the seven credit lines in 80 x 25 text; no engine field.
void ShowCredits();
// Text mode 2 (the start-up attribute back), a cleared screen and yellow characters.
void SetupTextScreen();
