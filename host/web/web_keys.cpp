// The page's keyboard as the PC's key codes.
#include "host/web/web_keys.h"

#include <array>

#include "tools/psf_font.h"

namespace {

constexpr pc::Keystroke Extended(uint8_t scan) { return {0, scan}; }

struct NamedKey {
    std::string_view Name;
    pc::Keystroke Key;
};

// The keys the browser names that the PC has a code for.
constexpr std::array<NamedKey, 26> NamedKeys{{
    {"Enter", {13, 0}},        {"Escape", {27, 0}},       {"Backspace", {8, 0}},
    {"Tab", {9, 0}},           {"ArrowUp", Extended(72)}, {"ArrowDown", Extended(80)},
    {"ArrowLeft", Extended(75)}, {"ArrowRight", Extended(77)}, {"Home", Extended(71)},
    {"End", Extended(79)},     {"Insert", Extended(82)},  {"Delete", Extended(83)},
    {"PageUp", Extended(73)},  {"PageDown", Extended(81)}, {"F1", Extended(59)},
    {"F2", Extended(60)},      {"F3", Extended(61)},      {"F4", Extended(62)},
    {"F5", Extended(63)},      {"F6", Extended(64)},      {"F7", Extended(65)},
    {"F8", Extended(66)},      {"F9", Extended(67)},      {"F10", Extended(68)},
    {"F11", Extended(133)},    {"F12", Extended(134)},
}};

// One UTF-8 character making up all of text, as its code point; false
// for anything else (an empty, longer or malformed text).
bool SingleCodePoint(std::string_view text, char32_t& codePoint) {
    if (text.empty()) return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || text.size() != length) return false;
    codePoint = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) return false;
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    return true;
}

// A typed character as the PC's code: printable ASCII as itself, anything
// else as the code page 437 code that shows it.
bool CodeForCharacter(char32_t codePoint, uint8_t& code) {
    if (codePoint >= 0x20 && codePoint < 0x7F) {
        code = uint8_t(codePoint);
        return true;
    }
    for (int c = 0x80; c < 256; ++c) {
        if (Cp437CodePoints[c] == codePoint) {
            code = uint8_t(c);
            return true;
        }
    }
    return false;
}

}  // namespace

WebKey KeyForKeyEvent(std::string_view key, bool ctrl, bool alt, bool meta) {
    for (const NamedKey& named : NamedKeys) {
        if (named.Name != key) continue;
        if (key == "F12") return {WebKeyAction::Screenshot, {0, 0}};
        return {WebKeyAction::PcKey, named.Key};
    }
    // A shortcut (Ctrl or Meta with a key) types nothing, as in the window;
    // Ctrl with Alt is AltGr on some systems, which does type.
    if (meta || (ctrl && !alt)) return {};
    char32_t codePoint = 0;
    uint8_t code = 0;
    if (!SingleCodePoint(key, codePoint) || !CodeForCharacter(codePoint, code)) return {};
    return {WebKeyAction::PcKey, {code, 0}};
}
