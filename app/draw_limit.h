// The state the script hands from scene to scene, and the growing draw limit
// that the surface scene and two legs of the terrain scene keep in it.
#pragma once

#include <cstdint>

// What RunScenes hands from scene to scene.
struct ScriptState {
    int8_t LimitStep;    // added to DrawLimit every frame that grows it
    int16_t LimitBound;  // the highest DrawLimit before the step turns round
    float ColorLevel;    // the terrain's and the radial mesh's colour level
    float ColorStep;     // added to ColorLevel every frame of those scenes
};

// DrawLimit += LimitStep in 16 bits; the step turns round past LimitBound or below low.
// Reads and writes DrawLimit.
void AdvanceDrawLimit(ScriptState& state, uint16_t low);
// The limit a frame that uses the growing draw limit hands to RenderFrame: the smaller of
// DrawLimit and LimitBound. Reads DrawLimit.
uint16_t CurrentDrawLimit(const ScriptState& state);
