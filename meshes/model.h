// The model loader: a ".3d" list of vertices read into the vertex arrays.
#pragma once

void LoadModel();
