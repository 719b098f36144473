// The scenes of the script, each on the shared script state.
#pragma once

#include "app/draw_limit.h"

// The surface scene's two spin speeds, radians per frame (the keys steer them).
extern float SpinX;
extern float SpinY;

void PlaySurfaceScene(ScriptState& state);   // app/surface_scene.cpp
void PlayTerrainScene(ScriptState& state);   // app/terrain_scene.cpp
void PlayRadialScene(ScriptState& state);    // app/radial_scene.cpp
void PlayAircraftScene(ScriptState& state);  // app/aircraft_scene.cpp
