// The scene script: the four real-time scenes in order, and the state they
// hand on to one another.
#include "app/script.h"

#include "app/draw_limit.h"
#include "app/scenes.h"
#include "engine/state.h"

void RunScenes() {
    ScriptState state{};
    state.LimitStep = 2;
    state.LimitBound = 0;
    state.ColorLevel = 253.0f;
    state.ColorStep = 0.0f;

    InitEngine();

    PlaySurfaceScene(state);
    PlayTerrainScene(state);
    PlayRadialScene(state);
    // Escape here ends the whole script, whether or not its legs are done.
    PlayAircraftScene(state);
}
