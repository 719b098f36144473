// The model loader: a ".3d" list of vertices read into the vertex arrays.
#pragma once

// Reads the model named by ModelName into slots 1 to N, counting VertexCount up from the
// caller's value, a count of 4Q + 1 brought back to 4Q; a count outside 0 to MaxVertices is a
// run-time error. Reads LocalModels, ModelDrive, ModelDir, ModelName; writes ModelPath,
// ModelFile, VertexIndex, VertX, VertY, VertZ, VertexCount.
void LoadModel();
