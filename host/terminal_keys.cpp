// The terminal's keys as PC codes: the character keys as their characters,
// the others as Char 0 and the PC's scan code.
#include "host/terminal_keys.h"

#include <tickit.h>

#include "tools/psf_font.h"

namespace {

TerminalKey Character(uint8_t code) { return {TerminalKeyAction::PcKey, {code, 0}}; }
TerminalKey Extended(uint8_t scan) { return {TerminalKeyAction::PcKey, {0, scan}}; }

struct NamedKey {
    std::string_view Name;
    TerminalKey Key;
};

// tickit's names of the keys that are not characters.
const NamedKey NamedKeys[] = {
    {"Enter", Character(13)},    {"Escape", Character(27)},  {"Tab", Character(9)},
    {"Backspace", Character(8)}, {"Space", Character(32)},   {"Up", Extended(72)},
    {"Down", Extended(80)},      {"Left", Extended(75)},     {"Right", Extended(77)},
    {"Home", Extended(71)},      {"End", Extended(79)},      {"Insert", Extended(82)},
    {"Delete", Extended(83)},    {"PageUp", Extended(73)},   {"PageDown", Extended(81)},
    {"Begin", Extended(76)},     {"Find", Extended(71)},     {"Select", Extended(79)},
    {"F1", Extended(59)},        {"F2", Extended(60)},       {"F3", Extended(61)},
    {"F4", Extended(62)},        {"F5", Extended(63)},       {"F6", Extended(64)},
    {"F7", Extended(65)},        {"F8", Extended(66)},       {"F9", Extended(67)},
    {"F10", Extended(68)},       {"F11", Extended(133)},     {"F12", Extended(134)},
    // The keypad types its characters.
    {"KP0", Character('0')},     {"KP1", Character('1')},    {"KP2", Character('2')},
    {"KP3", Character('3')},     {"KP4", Character('4')},    {"KP5", Character('5')},
    {"KP6", Character('6')},     {"KP7", Character('7')},    {"KP8", Character('8')},
    {"KP9", Character('9')},     {"KPPlus", Character('+')}, {"KPMinus", Character('-')},
    {"KPMult", Character('*')},  {"KPDiv", Character('/')},  {"KPPeriod", Character('.')},
    {"KPComma", Character(',')}, {"KPEquals", Character('=')}, {"KPEnter", Character(13)},
};

// Decodes one UTF-8 character; false when text is not exactly one.
bool DecodeOne(std::string_view text, char32_t& out) {
    if (text.empty()) return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() != length) return false;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    out = value;
    return true;
}

}  // namespace

TerminalKey KeyForTerminalText(std::string_view text) {
    char32_t character = 0;
    if (!DecodeOne(text, character)) return {};
    if (character >= 32 && character < 127) return Character(uint8_t(character));
    for (int code = 128; code < 256; ++code) {
        if (Cp437CodePoints[code] == character) return Character(uint8_t(code));
    }
    return {};
}

TerminalKey KeyForTerminalKey(std::string_view name, int modifiers) {
    // tickit writes the modifiers before the name: "C-S-Up".
    while (name.size() > 2 && name[1] == '-' && (name[0] == 'C' || name[0] == 'M' || name[0] == 'S'))
        name.remove_prefix(2);
    if (name == "Tab" && (modifiers & TICKIT_MOD_SHIFT) != 0) return Extended(15);  // Shift+Tab, as the BIOS gives it
    if ((modifiers & TICKIT_MOD_CTRL) != 0 && name.size() == 1) {
        const char letter = name[0] >= 'A' && name[0] <= 'Z' ? char(name[0] - 'A' + 'a') : name[0];
        if (letter == 'c') return {TerminalKeyAction::Quit, {0, 0}};
        // Ctrl with a letter types the control character, as on the PC.
        if (letter >= 'a' && letter <= 'z') return Character(uint8_t(letter - 'a' + 1));
        return {};
    }
    for (const NamedKey& key : NamedKeys) {
        if (key.Name == name) return key.Key;
    }
    return {};
}
