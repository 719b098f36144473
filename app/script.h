// The scene script: the four real-time scenes in order, on the state carried
// between them.
#pragma once

void RunScenes();
