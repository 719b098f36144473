// The engine's kernels: its passes over the vertex slots, called through one
// table that holds either the procedures as the PC runs them or the shortcuts
// of engine/fast/, which store the very same bits.
#pragma once

#include <array>
#include <cstdint>

// The projected corners of one quad and the depth it is shaded by: the
// corner list of the renderers, made for every quad of a frame before the
// first is drawn (a projection reads its own vertex alone, and drawing
// reads no vertex and writes none).
struct ProjectedQuad {
    std::array<int16_t, 4> X, Y;  // corners 1 to 4, the low 16 bits of each projection
    float Depth;                  // the z of corner 4 as the projection took it
};

// The shades of one quad, made with its corner list: they read its depth,
// the z of its slots and the shading fields, none of which drawing writes.
struct QuadShades {
    uint8_t Fill;                 // the low 8 bits of the fill's shade (0 with the colour table)
    std::array<uint8_t, 4> Edge;  // the colours of edges 1-2, 2-3, 3-4 and 1-4

    bool operator==(const QuadShades&) const = default;
};

// The passes, each with the fields its procedure reads and writes (engine/rotation.h,
// engine/render.h). A plain record of calls, filled once at start.
struct EngineKernels {
    void (*PrepareRotation)();
    void (*TurnAngles)(float delta);
    void (*ApplyRotation)();
    void (*TurnAbout)(uint8_t axis, float delta);
    // Projects the quads with first slots 1, 5, ... 4 * quads - 3 into out[0] to out[quads - 1].
    // Reads VertX, VertY, VertZ, ScreenCenterX, ScreenCenterY, ViewDistance, NearLimit.
    void (*ProjectQuads)(int quads, ProjectedQuad* out);
    // The move added to slots 1 to VertexCount (within the storage), each sum stored as a float.
    // Reads VertexCount; writes VertX, VertY, VertZ.
    void (*MoveVertices)(float dx, float dy, float dz);
    // The shades of the quads of in[0] to in[quads - 1] (first slots 1, 5, ...) into out[0] to
    // out[quads - 1]: with fills each fill's from its quad's depth, with edges each edge's from
    // the z of its own slot; what is not asked for is left as it was.
    // Reads VertZ, UseColorTable, ShadeOffset, ShadeDivisor, EdgeColor.
    void (*ShadeQuads)(int quads, const ProjectedQuad* in, bool fills, bool edges, QuadShades* out);

    bool operator==(const EngineKernels&) const = default;
};

// The table the demo's procedures call through: the reference until
// InitEngineKernels, then what the run asks for.
extern EngineKernels Kernels;

// The reference procedures, as the PC runs them, step by step.
extern const EngineKernels ReferenceKernels;

// Kernels := the reference, as loaded, and whatever the shortcuts keep
// between passes all zero (nothing represented, nothing packed). Called by
// ClearEngineData.
void ClearEngineKernels();

// Kernels := the shortcuts (four lanes at once where the processor runs
// AVX2, or in WebAssembly's SIMD) when the build has them and the run has
// not asked for the reference, else the reference. Called by InitEngine.
void InitEngineKernels();

// The reference procedures of the table, and the steps of them that the
// shortcuts take as they are.
namespace reference {

void PrepareRotation();
void TurnAngles(float delta);
void ApplyRotation();
void TurnAbout(uint8_t axis, float delta);
void ProjectQuads(int quads, ProjectedQuad* out);
void MoveVertices(float dx, float dy, float dz);
void ShadeQuads(int quads, const ProjectedQuad* in, bool fills, bool edges, QuadShades* out);

// The shades of ShadeQuads one at a time: the low 8 bits of a fill's shade
// at depth z (0 with the colour table; reads UseColorTable, ShadeOffset,
// ShadeDivisor), and the colour of an edge at depth z (reads EdgeColor,
// ShadeDivisor).
uint8_t FillShade(float z);
uint8_t EdgeShade(float z);

// Steps 1 to 3 of PrepareRotation: FirstIndex, LastIndex, RotationPlane, PivotU, PivotV.
void BeginPreparation();
// Step 4 of PrepareRotation for slot i: VertexIndex := i, then GetPlanePoint and the
// polar form into VertRadius[i] and VertAngle[i], by way of AbsDU, AbsDV and PolarAngle.
void PrepareSlot(int i);

}  // namespace reference
