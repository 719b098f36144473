// Heightmap terrain: the pixel bytes of an 8-bit bitmap read into the sample
// store, then raised into a grid of 50-unit quads from vertex 1.
#include "meshes/terrain.h"

#include <cstddef>
#include <string>

#include "engine/state.h"
#include "platform/arith.h"
#include "platform/called_once.h"

namespace {

// The pixel data of an 8-bit BMP begins after its 14-byte file header, its
// 40-byte information header and its 256-entry palette; none of it is read.
constexpr uint32_t PixelDataOffset = 1078;

constexpr int32_t CellSize = 50;
constexpr Real CornerLift = 4;  // a sample of 255 raises a corner by 1020
constexpr Real GroundLevel = 200;

// A grid too large for the store (never asked for by the demo) still reads
// the file as far as it reaches; the bytes that have no cell land here.
// Quirk: terrain-stops-at-store-end
uint8_t OutsideStore;

uint8_t& StoreCell(uint32_t index) { return index < HeightMapCells ? Engine.HeightMap[index] : OutsideStore; }

// The sample of a corner, found again from its coordinates as the loader's
// index rule places it: cell r + CellsX * c for the corner of row r, column c.
uint8_t CornerSample(uint16_t cellsX, float x, float z) {
    const int64_t index = RoundToInt64(Real(cellsX) * (Real(z) - 1) / CellSize + (Real(x) - 1) / CellSize);
    return index >= 0 && index < HeightMapCells ? Engine.HeightMap[static_cast<size_t>(index)] : 0;
}

void PutCorner(uint16_t k, uint16_t cellsX, int32_t x, int32_t z) {
    const float fx = StoreFloat(x);
    const float fz = StoreFloat(z);
    Engine.VertX[k] = fx;
    Engine.VertY[k] = StoreFloat(CornerLift * CornerSample(cellsX, fx, fz) + GroundLevel);
    Engine.VertZ[k] = fz;
}

}  // namespace

void ClearTerrainData() { OutsideStore = 0; }

NK3D_CALLED_ONCE void LoadHeightMap(uint8_t CellsX, uint8_t CellsZ, std::string_view FileName) {
    // The store is a fixed part of the engine state, so it is ready already.
    const std::string place = "LoadHeightMap(" + std::string(FileName) + ")";
    pc::DosFile file;
    pc::CheckResult(pc::FileOpen(file, FileName, 1), place);
    pc::CheckResult(pc::FileSeek(file, PixelDataOffset), place);
    // Group g, byte p goes to cell g + CellsX * p. The stride is CellsX, one
    // short of the group length, so byte m of group 0 and byte m - 1 of the
    // last group share a cell and the later write wins. Kept on purpose: the
    // terrain's first row of corners and the radial mesh depend on it.
    // Quirk: heightmap-short-stride
    for (uint32_t g = 0; g <= CellsX; ++g) {
        uint32_t i = g;
        for (uint32_t p = 0; p <= CellsZ; ++p) {
            pc::CheckResult(pc::FileRead(file, StoreCell(i)), place);
            i += CellsX;
        }
    }
    pc::CheckResult(pc::FileClose(file), place);
    BuildTerrain(CellsX, CellsZ);
}

NK3D_CALLED_ONCE void BuildTerrain(uint16_t CellsX, uint16_t CellsZ) {
    uint16_t k = 1;
    const int32_t rowEnd = CellSize * int32_t(CellsX);
    const int32_t columnEnd = CellSize * int32_t(CellsZ);
    // A grid larger than the vertex arrays (never built by the demo) is cut
    // where they end.
    for (int32_t R = 1; R < rowEnd && k <= LastBuiltQuadStart; R += CellSize) {
        for (int32_t C = 1; C < columnEnd && k <= LastBuiltQuadStart; C += CellSize) {
            PutCorner(k, CellsX, R, C);
            PutCorner(k + 1, CellsX, R + CellSize, C);
            PutCorner(k + 2, CellsX, R + CellSize, C + CellSize);
            PutCorner(k + 3, CellsX, R, C + CellSize);
            k += 4;
        }
    }
    // The count names the first vertex of the last quad, not its last vertex;
    // the terrain scene starts from that value. An empty grid leaves none.
    // Quirk: terrain-count-first-slot
    Engine.VertexCount = k > 4 ? uint16_t(k - 4) : 0;
}

void LoadTerrain() { LoadHeightMap(23, 23, "relef.bmp"); }
