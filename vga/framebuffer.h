// The mode 13h frame buffer window and the palette registers: the raw
// primitives every drawing operation is built on.
#pragma once

#include <cstdint>

extern uint16_t VideoSegment;  // where the window lies: A000h
extern int16_t GraphStatus;    // 0 when the last InitMode13 found mode 13h, else -1

void InitVga();
void InitMode13();
void ClearScreen(uint8_t color);
void PutPixel(int16_t x, int16_t y, uint8_t color);
void FillSpan(int16_t x, int16_t y, uint16_t length, uint8_t color);
void GetPaletteEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
