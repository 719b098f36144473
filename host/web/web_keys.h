// How the page's keyboard reaches the PC: the browser's key events as the
// PC's key codes, the same codes the window gives for the same keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/player.h"
#include "platform/pc.h"

// What a key press in the page means.
enum class WebKeyAction : uint8_t {
    None,        // no PC key (a modifier, a shortcut of the browser)
    PcKey,       // the keystroke goes to the PC
    Screenshot,  // F12, as in the window
};

struct WebKey {
    WebKeyAction Action = WebKeyAction::None;
    pc::Keystroke Key{0, 0};
};

// A keydown event by its key value (KeyboardEvent.key: the character typed
// in the user's layout, or a name such as "ArrowUp") and whether Ctrl, Alt
// or Meta were held. The keypad needs no case of its own: with Num Lock on
// the browser names its digits, with Num Lock off its cursor keys.
WebKey KeyForKeyEvent(std::string_view key, bool ctrl, bool alt, bool meta);

// The player's action for a key press of the page, given what
// KeyForKeyEvent made of it: the window's keys (Space, the arrows, Page Up
// and Down, Home, [ and ]) and the Pause key, which has no PC code. F11,
// which records in the window, stays the PC's: the page does not record.
std::optional<PlayerAction> PlayerActionForKeyEvent(std::string_view key, const WebKey& web);
