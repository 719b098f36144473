// The program: start-up of the modules in order, then the run sequence.
#pragma once

void DemoProgram();
