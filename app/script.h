// The scene script: the four real-time scenes in order, the state carried
// between them, and the growing draw limit they share.
#pragma once

#include <cstdint>

struct ScriptState {
    int8_t LimitStep;
    int16_t LimitBound;
    float ColorLevel;
    float ColorStep;
};

void RunScenes();
void AdvanceDrawLimit(ScriptState& state, uint16_t low);
// The limit a frame that uses the growing draw limit hands to RenderFrame.
uint16_t CurrentDrawLimit(const ScriptState& state);
