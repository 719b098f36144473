// The scene script: the four real-time scenes in order, on the state carried
// between them.
#pragma once

// InitEngine, then the surface, terrain, radial and aircraft scenes on one ScriptState.
void RunScenes();
