// The web page's display: the PC's screen on the page's canvas, the page's
// keys as the PC's, and waits that give the browser its turn.
#pragma once

#include <cstdint>
#include <memory>

#include "host/display.h"

// The display of the page the program runs in (a DisplayOpener).
std::unique_ptr<Display> OpenPageDisplay(const Options& options);

// Hands the PC's screen as it stands to the page (after a run with no
// display: a timedemo's last picture, a poster).
void ShowScreenOnPage();

// The next play's player starts at ms (the page's t=), by seeking there;
// 0: at the start.
void StartPageAt(uint64_t ms);
