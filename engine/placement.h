// Placement: moving a whole mesh and finding the centre of its bounding box.
#pragma once

#include <cstdint>

// Adds (dx, dy, dz) to slots 1 to VertexCount. Reads VertexCount; writes VertX, VertY, VertZ.
void TranslateVertices(float dx, float dy, float dz);
// ObjectCenter[obj] := the midpoint of the bounding box of slots 1 to VertexCount (slot 1
// alone for a count of 0 or 1). Reads VertX, VertY, VertZ, VertexCount; writes ObjectCenter.
void ComputeCenter(uint8_t obj);
