// The --keys script: keys pressed at given times, as "MS:KEY,MS:KEY,...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

// The keystroke a key of the script stands for: a single printable
// character, or a name (esc, enter, space, tab, backspace, up, down, left,
// right, home, end, insert, delete, pageup, pagedown, f1 ... f12, in any
// case). False for anything else.
bool KeystrokeForKey(std::string_view key, pc::Keystroke& keystroke);

// The latest time a key may be pressed at: about 31 years, far beyond
// anything the demo waits for, and far from where the PC's millisecond
// count would wrap around.
inline constexpr uint64_t MaxKeyTimeMs = 1'000'000'000'000;

// Parses a whole script into keys, in script order. An empty script is no
// keys. On a bad script, false and a short reason in error.
bool ParseKeyScript(std::string_view script, std::vector<pc::ScriptedKey>& keys, std::string& error);
