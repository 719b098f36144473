// Planar rotation: a mesh turns about one axis through the current object's
// centre, by way of the polar form of each vertex in the plane of the turn.
#pragma once

#include <cstdint>

void PrepareRotation();
void TurnAngles(float delta);
void ApplyRotation();
void GetPlanePoint();
void PutPlanePoint();

// One turn as the scenes make it: RotationAxis := axis, then PrepareRotation,
// TurnAngles(delta) and ApplyRotation.
void TurnAbout(uint8_t axis, float delta);
