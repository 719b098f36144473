// The vector logo intro: a zoom of 20 steps leaving a widening trail.
#pragma once

#include <string_view>

#include "platform/arith.h"

// Reads the logo file's count and its points in pairs; a count above MaxLogoPoints is a
// run-time error. Writes LogoCount, LogoX, LogoY.
void LoadLogo(std::string_view name);
// Every segment once, offset and divided by scale, in BaseColor, then a wait of 2 hundredths.
// Reads LogoCount, LogoX, LogoY, LogoOffsetX, LogoOffsetY, BaseColor.
void DrawLogo(Real scale);
// Mode 13h, the scene palette and the logo's 20 steps of two drawings each, then a second's
// wait. Writes LogoOffsetX, LogoOffsetY, BaseColor, and what LoadLogo writes.
void LogoIntro();
