// Fuzzes the model loader: any file as samolet3.3d, loaded as the aircraft
// scene loads it, then placed, turned and drawn as that scene's frames are.
#include <cstddef>
#include <cstdint>

#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/model.h"
#include "platform/arith.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_pc.h"
#include "vga/palette.h"

namespace {

// What the file layout says the load must end with.
uint16_t ExpectedError(const uint8_t* data, size_t size) {
    if (size < 2) return pc::DiskReadError;
    const int count = int16_t(uint16_t(data[0] | data[1] << 8));
    if (count < 0 || count > MaxVertices) return pc::RangeCheckError;
    return size < 2 + 6 * size_t(count) ? pc::DiskReadError : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzpc::StartInput("samolet3.3d", data, size);
    Engine.ModelName = "samolet3.3d";
    Engine.VertexCount = 1;
    const uint16_t error = fuzzpc::Load(LoadModel);
    fuzzpc::Expect(error == ExpectedError(data, size), "a model ended otherwise than its layout says");
    if (error != 0) return 0;
    const int count = int16_t(uint16_t(data[0] | data[1] << 8));
    fuzzpc::Expect(Engine.VertexCount == (count % 4 == 0 ? count : count + 1),
                   "a model's count is its vertices, rounded up to a whole quad but for one past it");

    // Placed and turned about as the aircraft, then its first frame and a roll.
    TranslateVertices(0.0f, 200.0f, 3500.0f);
    ComputeCenter(1);
    TurnAbout(2, StoreFloat(-Pi));
    Engine.FillPolygons = true;
    Engine.DrawEdges = false;
    Engine.ClearEachFrame = true;
    Engine.UseColorTable = true;
    Engine.ShadeDivisor = 28.0f;
    SetScenePalette();
    Engine.ClearColor = 11;
    Engine.PendingMove.DZ = -12.0f;
    RenderFrame(Engine.VertexCount);
    ComputeCenter(1);
    TurnAbout(3, StoreFloat(Pi / 32));
    // The same quads once more as edges too, so that both drawings see them.
    Engine.DrawEdges = true;
    RenderFrame(Engine.VertexCount);
    return 0;
}
