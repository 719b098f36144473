// The vector logo intro: a zoom of 20 steps leaving a widening trail.
#pragma once

#include <string_view>

#include "platform/arith.h"

void LoadLogo(std::string_view name);
void DrawLogo(Real scale);
void LogoIntro();
