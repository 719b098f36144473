// Placement: moving a whole mesh and finding the centre of its bounding box.
#pragma once

#include <cstdint>

void TranslateVertices(float dx, float dy, float dz);
void ComputeCenter(uint8_t obj);
