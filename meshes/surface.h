// The parametric surface of the first scene: 120 quads from vertex 1.
#pragma once

#include <cstdint>

void SurfacePoint(float S, float T, float& X, float& Y, float& Z,
                  int16_t CenterX, int16_t CenterY, int16_t CenterZ, int16_t Radius);
void BuildSurface();
