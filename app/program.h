// The program: start-up of the modules in order, then the run sequence.
#pragma once

// The modules' start in order, then the scenes, the logo, the fades, the credits and a key;
// the engine state is first set up inside RunScenes.
void DemoProgram();
