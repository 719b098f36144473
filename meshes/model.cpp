// The model loader: a ".3d" file (a count, then x, y, z words per vertex)
// read into the vertex arrays from vertex 1.
#include "meshes/model.h"

#include <string>

#include "engine/state.h"
#include "platform/called_once.h"

namespace {

constexpr std::size_t MaxStringLength = 255;

// The name opened: the bare model name when models are local, else drive,
// directory and name joined with nothing between them.
NK3D_CALLED_ONCE void BuildModelPath() {
    if (Engine.LocalModels) {
        Engine.ModelPath = Engine.ModelName;
    } else {
        Engine.ModelPath = std::string(1, Engine.ModelDrive) + Engine.ModelDir + Engine.ModelName;
    }
    if (Engine.ModelPath.size() > MaxStringLength) Engine.ModelPath.resize(MaxStringLength);
}

// One vertex's three words, tested as one: after a failed read the next ones
// are not attempted, and the first failure is the one reported.
uint16_t ReadCoordinates(int16_t& x, int16_t& y, int16_t& z) {
    uint16_t result = pc::FileRead(Engine.ModelFile, x);
    if (result == 0) result = pc::FileRead(Engine.ModelFile, y);
    if (result == 0) result = pc::FileRead(Engine.ModelFile, z);
    return result;
}

}  // namespace

NK3D_CALLED_ONCE void LoadModel() {
    BuildModelPath();
    const std::string place = "LoadModel(" + Engine.ModelPath + ")";
    pc::CheckResult(pc::FileOpen(Engine.ModelFile, Engine.ModelPath, 2), place);
    int16_t count = 0;
    pc::CheckResult(pc::FileRead(Engine.ModelFile, count), place);
    // A model the vertex arrays cannot hold is refused before anything is
    // stored, rather than written past their end.
    // Quirk: model-count-refused
    if (count < 0 || count > MaxVertices) {
        pc::FileClose(Engine.ModelFile);
        pc::RunError(pc::RangeCheckError, place);
    }
    for (uint16_t v = 1; v <= count; ++v) {
        Engine.VertexIndex = v;
        int16_t x = 0, y = 0, z = 0;
        pc::CheckResult(ReadCoordinates(x, y, z), place);
        Engine.VertX[v] = x;
        Engine.VertY[v] = y;
        Engine.VertZ[v] = z;
        // Counted up from whatever the caller left; vertices are stored from
        // 1 regardless.
        // Quirk: model-count-from-caller
        ++Engine.VertexCount;
    }
    // A count one past a whole number of quads is brought back to it; other
    // remainders stay as counted.
    // Quirk: model-count-drops-one
    if (Engine.VertexCount % 4 == 1) --Engine.VertexCount;
    pc::CheckResult(pc::FileClose(Engine.ModelFile), place);
}
