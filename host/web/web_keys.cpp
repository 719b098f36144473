// The page's keyboard as the PC's key codes.
#include "host/web/web_keys.h"

#include <array>

#include "platform/charset.h"
#include "platform/keys.h"

namespace {

using namespace pc::key;

struct NamedKey {
    std::string_view Name;
    pc::Keystroke Key;
};

// The keys the browser names that the PC has a code for.
constexpr std::array<NamedKey, 26> NamedKeys{{
    {"Enter", Char(Enter)},    {"Escape", Char(Escape)},     {"Backspace", Char(Backspace)},
    {"Tab", Char(Tab)},        {"ArrowUp", Scan(Up)},        {"ArrowDown", Scan(Down)},
    {"ArrowLeft", Scan(Left)}, {"ArrowRight", Scan(Right)},  {"Home", Scan(Home)},
    {"End", Scan(End)},        {"Insert", Scan(Insert)},     {"Delete", Scan(Delete)},
    {"PageUp", Scan(PageUp)},  {"PageDown", Scan(PageDown)}, {"F1", Scan(Function(1))},
    {"F2", Scan(Function(2))}, {"F3", Scan(Function(3))},    {"F4", Scan(Function(4))},
    {"F5", Scan(Function(5))}, {"F6", Scan(Function(6))},    {"F7", Scan(Function(7))},
    {"F8", Scan(Function(8))}, {"F9", Scan(Function(9))},    {"F10", Scan(Function(10))},
    {"F11", Scan(F11)},        {"F12", Scan(F12)},
}};

}  // namespace

WebKey KeyForKeyEvent(std::string_view key, bool ctrl, bool alt, bool meta) {
    for (const NamedKey& named : NamedKeys) {
        if (named.Name != key) continue;
        if (named.Key.Char == 0 && named.Key.Scan == F12) return {WebKeyAction::Screenshot, {0, 0}};
        return {WebKeyAction::PcKey, named.Key};
    }
    // A shortcut (Ctrl or Meta with a key) types nothing, as in the window;
    // Ctrl with Alt is AltGr on some systems, which does type.
    if (meta || (ctrl && !alt)) return {};
    // A typed character: the whole value is one UTF-8 character.
    char32_t character = 0;
    uint8_t code = 0;
    if (pc::DecodeUtf8(key, character) != key.size() || key.empty() || !pc::PcCodeOf(character, code)) return {};
    return {WebKeyAction::PcKey, Char(code)};
}

std::optional<PlayerAction> PlayerActionForKeyEvent(std::string_view key, const WebKey& web) {
    if (key == "Pause") return PlayerAction::Pause;
    if (web.Action != WebKeyAction::PcKey) return std::nullopt;
    const std::optional<PlayerAction> action = PlayerActionFor(web.Key);
    if (action == PlayerAction::Record) return std::nullopt;
    return action;
}
