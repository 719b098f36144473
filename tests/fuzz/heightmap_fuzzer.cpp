// Fuzzes the heightmap loader: any file as relef.bmp, loaded as the terrain
// scene loads it, then the terrain's first frames and the rings the radial
// scene builds from the same samples.
#include <cstddef>
#include <cstdint>

#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/radial.h"
#include "meshes/terrain.h"
#include "platform/arith.h"
#include "tests/fuzz/fuzz_pc.h"
#include "vga/palette.h"

namespace {

// 1078 bytes of header and palette, then 24 x 24 samples.
constexpr size_t BytesNeeded = 1078 + 24 * 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzpc::StartInput("relef.bmp", data, size);
    const uint16_t error = fuzzpc::Load(LoadTerrain);
    fuzzpc::Expect((error == 0) == (size >= BytesNeeded), "a heightmap loaded if and only if it is long enough");
    if (error != 0) return 0;
    fuzzpc::Expect(Engine.VertexCount == 2113, "the terrain's count names the first vertex of its last quad");

    // The terrain turning as edges, then rolling away as grey quads.
    TranslateVertices(-370.0f, -560.0f, 2000.0f);
    Engine.EdgeColor = 253;
    ComputeCenter(Engine.CurrentObject);
    Engine.ShadeDivisor = 26.0f;
    TurnAbout(2, StoreFloat(Real{Engine.AngleStep} / 3));
    RenderFrame(Engine.VertexCount);
    SetGreyPalette();
    Engine.FillPolygons = true;
    Engine.ClearEachFrame = false;
    Engine.ShadeDivisor = 10.0f;
    TurnAbout(3, StoreFloat(Real{Engine.AngleStep} / 3));
    Engine.PendingMove.DZ = 40.0f;
    RenderGreyFrame();

    // The stack of rings whose radii are the samples just read.
    BuildRadialMesh(23, 10);
    TranslateVertices(0.0f, -100.0f, 1000.0f);
    ComputeCenter(1);
    TurnAbout(1, StoreFloat(Real{Engine.AngleStep} / 2));
    TurnAbout(2, StoreFloat(Real{Engine.AngleStep} / 3));
    RenderFrame(Engine.VertexCount);
    return 0;
}
