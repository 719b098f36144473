// Heightmap terrain: samples of an 8-bit bitmap raised into a grid of quads.
#pragma once

#include <cstdint>
#include <string_view>

void LoadHeightMap(uint8_t CellsX, uint8_t CellsZ, std::string_view FileName);
void BuildTerrain(uint16_t CellsX, uint16_t CellsZ);
void LoadTerrain();
