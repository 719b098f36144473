// The PC's character set, code page 437, against Unicode, and the UTF-8
// this machine's terminals and windows speak: the one place either is
// spelled out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character each of the 256 codes of code page 437 shows
// (codes 0-31 and 127 as the PC draws them: smileys, card suits, arrows...).
extern const char32_t Cp437CodePoints[256];

// The code the PC types for a character: printable ASCII as itself, any
// other character as the code page 437 code from 128 up that shows it
// (the PC's keyboard driver gave 130 for "\u00e9"). False when the PC has none.
bool PcCodeOf(char32_t character, uint8_t& code);

// The first UTF-8 character of text: its length in bytes (1 to 4), or 0
// when text is empty or does not start with a well-formed one.
size_t DecodeUtf8(std::string_view text, char32_t& out);

// Appends c as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace pc
