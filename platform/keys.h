// The PC's key codes as its BIOS gives them: a key with a character gives
// that code; the others give a zero and then their scan code (two-code
// keys). The key script, the window, the terminal and the demo all name
// keys by these.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace pc::key {

// Character codes.
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32;

// Scan codes of the two-code keys: ReadKey gives 0, then one of these.
inline constexpr uint8_t ShiftTab = 15;
inline constexpr uint8_t F1 = 59, F10 = 68;  // F1 to F10 in turn
inline constexpr uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Centre = 76, Right = 77;
inline constexpr uint8_t End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83;
inline constexpr uint8_t F11 = 133, F12 = 134;

// The scan code of function key Fn, n from 1 to 12.
constexpr uint8_t Function(int n) { return n <= 10 ? uint8_t(F1 + n - 1) : uint8_t(F11 + n - 11); }

// A keystroke of a character, and of a two-code key.
constexpr Keystroke Char(uint8_t code) { return {code, 0}; }
constexpr Keystroke Scan(uint8_t scan) { return {0, scan}; }

}  // namespace pc::key
