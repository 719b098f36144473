// The mouse driver interface: reset and position through interrupt 33h.
#pragma once

#include <cstdint>

struct MouseRegisters {
    uint16_t AX, BX, CX, DX;
};

extern MouseRegisters MouseRegs;
extern bool MouseActive;
extern bool MousePresent;
extern uint8_t MouseXShift;

void InitMouseUnit();
uint8_t GetVideoMode();
void MouseCall(uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX);
uint16_t ResetMouse();
void GetMousePosition(uint16_t& buttons, uint16_t& x, uint16_t& y);
