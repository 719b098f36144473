// The state the script hands from scene to scene, and the growing draw limit
// that the surface scene and two legs of the terrain scene keep in it.
#pragma once

#include <cstdint>

struct ScriptState {
    int8_t LimitStep;
    int16_t LimitBound;
    float ColorLevel;
    float ColorStep;
};

void AdvanceDrawLimit(ScriptState& state, uint16_t low);
// The limit a frame that uses the growing draw limit hands to RenderFrame.
uint16_t CurrentDrawLimit(const ScriptState& state);
