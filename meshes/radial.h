// The radial height mesh: a stack of rings whose radii are heightmap samples.
#pragma once

#include <cstdint>

void PolarPoint(int16_t CenterX, int16_t CenterZ, int16_t RadiusX, int16_t RadiusZ,
                float Angle, float& X, float& Z);
void BuildRadialMesh(uint16_t Sectors, uint16_t Rings);
