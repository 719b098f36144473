// The window's keyboard as the PC's key codes.
#include "host/window_keys.h"

#include "tools/psf_font.h"

namespace {

constexpr pc::Keystroke Extended(uint8_t scan) { return {0, scan}; }

// The keypad with Num Lock off: the cursor keys printed on it.
bool KeypadCursorKey(SDL_Scancode scancode, pc::Keystroke& key) {
    switch (scancode) {
    case SDL_SCANCODE_KP_8: key = Extended(72); return true;       // Up
    case SDL_SCANCODE_KP_2: key = Extended(80); return true;       // Down
    case SDL_SCANCODE_KP_4: key = Extended(75); return true;       // Left
    case SDL_SCANCODE_KP_6: key = Extended(77); return true;       // Right
    case SDL_SCANCODE_KP_7: key = Extended(71); return true;       // Home
    case SDL_SCANCODE_KP_1: key = Extended(79); return true;       // End
    case SDL_SCANCODE_KP_9: key = Extended(73); return true;       // Page Up
    case SDL_SCANCODE_KP_3: key = Extended(81); return true;       // Page Down
    case SDL_SCANCODE_KP_0: key = Extended(82); return true;       // Insert
    case SDL_SCANCODE_KP_PERIOD: key = Extended(83); return true;  // Delete
    default: return false;
    }
}

}  // namespace

WindowKey KeyForKeyDown(SDL_Scancode scancode, uint16_t modifiers) {
    auto pcKey = [](pc::Keystroke key) { return WindowKey{WindowKeyAction::PcKey, key}; };
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        if (modifiers & KMOD_ALT) return {WindowKeyAction::ToggleFullscreen, {0, 0}};
        return pcKey({13, 0});
    case SDL_SCANCODE_ESCAPE: return pcKey({27, 0});
    case SDL_SCANCODE_BACKSPACE: return pcKey({8, 0});
    case SDL_SCANCODE_TAB: return pcKey({9, 0});
    case SDL_SCANCODE_UP: return pcKey(Extended(72));
    case SDL_SCANCODE_DOWN: return pcKey(Extended(80));
    case SDL_SCANCODE_LEFT: return pcKey(Extended(75));
    case SDL_SCANCODE_RIGHT: return pcKey(Extended(77));
    case SDL_SCANCODE_HOME: return pcKey(Extended(71));
    case SDL_SCANCODE_END: return pcKey(Extended(79));
    case SDL_SCANCODE_INSERT: return pcKey(Extended(82));
    case SDL_SCANCODE_DELETE: return pcKey(Extended(83));
    case SDL_SCANCODE_PAGEUP: return pcKey(Extended(73));
    case SDL_SCANCODE_PAGEDOWN: return pcKey(Extended(81));
    case SDL_SCANCODE_F11: return pcKey(Extended(133));
    case SDL_SCANCODE_F12: return {WindowKeyAction::Screenshot, {0, 0}};
    default: break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return pcKey(Extended(uint8_t(59 + (scancode - SDL_SCANCODE_F1))));
    // With Num Lock on, the keypad types digits and the point as text.
    pc::Keystroke key{0, 0};
    if (!(modifiers & KMOD_NUM) && KeypadCursorKey(scancode, key)) return pcKey(key);
    return {};
}

bool KeyForText(const char*& text, pc::Keystroke& key) {
    auto byte = [&](int i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead == 0) return false;
    char32_t codePoint = 0;
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    codePoint = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {  // malformed: skip the lead byte alone
            ++text;
            return false;
        }
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    text += length;
    if (length == 1 && lead >= 0x80) return false;
    // Printable ASCII as itself; anything else as the code page 437 code
    // that shows it (the PC's keyboard driver gave e.g. 130 for "é").
    if (codePoint >= 0x20 && codePoint < 0x7F) {
        key = {uint8_t(codePoint), 0};
        return true;
    }
    for (int code = 0x80; code < 256; ++code) {
        if (Cp437CodePoints[code] == codePoint) {
            key = {uint8_t(code), 0};
            return true;
        }
    }
    return false;
}
