// Planar rotation: a mesh turns about one axis through the current object's
// centre, by way of the polar form of each vertex in the plane of the turn.
#pragma once

void PrepareRotation();
void TurnAngles(float delta);
void ApplyRotation();
void GetPlanePoint();
void PutPlanePoint();
