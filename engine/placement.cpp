// Placement: a whole mesh moved by one offset, and the midpoint of its
// bounding box taken as the centre its rotations turn about.
#include "engine/placement.h"

#include "engine/state.h"
#include "platform/arith.h"

void TranslateVertices(float dx, float dy, float dz) {
    const int last = LastPassSlot(Engine.VertexCount);
    for (int i = 1; i <= last; ++i) {
        Engine.VertX[i] = StoreFloat(static_cast<Real>(Engine.VertX[i]) + dx);
        Engine.VertY[i] = StoreFloat(static_cast<Real>(Engine.VertY[i]) + dy);
        Engine.VertZ[i] = StoreFloat(static_cast<Real>(Engine.VertZ[i]) + dz);
    }
}

void ComputeCenter(uint8_t obj) {
    const auto& vx = Engine.VertX;
    const auto& vy = Engine.VertY;
    const auto& vz = Engine.VertZ;
    float minX = vx[1], maxX = vx[1];
    float minY = vy[1], maxY = vy[1];
    float minZ = vz[1], maxZ = vz[1];
    const int last = LastPassSlot(Engine.VertexCount);
    for (int i = 2; i <= last; ++i) {
        if (vx[i] < minX) minX = vx[i];
        else if (vx[i] > maxX) maxX = vx[i];
        if (vy[i] < minY) minY = vy[i];
        else if (vy[i] > maxY) maxY = vy[i];
        if (vz[i] < minZ) minZ = vz[i];
        else if (vz[i] > maxZ) maxZ = vz[i];
    }
    // The midpoint of the box, not the mean of the vertices.
    Engine.ObjectCenter[obj] = {StoreFloat((static_cast<Real>(minX) + maxX) / 2),
                                StoreFloat((static_cast<Real>(minY) + maxY) / 2),
                                StoreFloat((static_cast<Real>(minZ) + maxZ) / 2)};
}
