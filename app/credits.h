// The credits screen in 80 x 25 text mode.
#pragma once

void ShowCredits();
void SetupTextScreen();
