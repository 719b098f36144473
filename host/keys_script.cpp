// The --keys grammar: a comma-separated list of MS:KEY, mapped to the codes
// the PC's keyboard gives for each key.
#include "host/keys_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace {

struct NamedKey {
    std::string_view Name;
    pc::Keystroke Key;
};

// Keys with a character code give that code; the others give a zero and
// their scan code, as the PC's BIOS reports them.
constexpr std::array<NamedKey, 27> NamedKeys{{
    {"esc", {27, 0}},       {"enter", {13, 0}},    {"space", {32, 0}},
    {"tab", {9, 0}},        {"backspace", {8, 0}}, {"up", {0, 72}},
    {"down", {0, 80}},      {"left", {0, 75}},     {"right", {0, 77}},
    {"home", {0, 71}},      {"end", {0, 79}},      {"insert", {0, 82}},
    {"delete", {0, 83}},    {"pageup", {0, 73}},   {"pagedown", {0, 81}},
    {"f1", {0, 59}},        {"f2", {0, 60}},       {"f3", {0, 61}},
    {"f4", {0, 62}},        {"f5", {0, 63}},       {"f6", {0, 64}},
    {"f7", {0, 65}},        {"f8", {0, 66}},       {"f9", {0, 67}},
    {"f10", {0, 68}},       {"f11", {0, 133}},     {"f12", {0, 134}},
}};

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

}  // namespace

bool KeystrokeForKey(std::string_view key, pc::Keystroke& keystroke) {
    if (key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (c < 0x20 || c > 0x7E) return false;  // printable ASCII only: the PC's codes are bytes
        keystroke = {c, 0};
        return true;
    }
    // Names in any case: "F12" is f12.
    std::string lower(key);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedKey& named : NamedKeys) {
        if (named.Name == lower) {
            keystroke = named.Key;
            return true;
        }
    }
    return false;
}

bool ParseKeyScript(std::string_view script, std::vector<pc::ScriptedKey>& keys, std::string& error) {
    keys.clear();
    size_t at = 0;
    while (at < script.size()) {
        const std::string_view rest = script.substr(at);
        const size_t colon = rest.find(':');
        const std::string_view ms = rest.substr(0, colon);
        if (colon == std::string_view::npos || ms.empty()) {
            error = "expected MS:KEY at " + Quoted(rest);
            return false;
        }
        uint64_t time = 0;
        const auto [end, status] = std::from_chars(ms.data(), ms.data() + ms.size(), time);
        if (status != std::errc{} || end != ms.data() + ms.size()) {
            error = Quoted(ms) + " is not a number of milliseconds";
            return false;
        }
        // A key is one character (which may itself be ',' or ':') or a name
        // running to the next comma.
        const std::string_view after = rest.substr(colon + 1);
        size_t keyLength = after.find(',');
        if (after.size() >= 1 && (after.size() == 1 || after[1] == ',')) keyLength = 1;
        if (keyLength == std::string_view::npos) keyLength = after.size();
        const std::string_view key = after.substr(0, keyLength);
        pc::Keystroke keystroke{};
        if (!KeystrokeForKey(key, keystroke)) {
            error = key.empty() ? "missing key after " + Quoted(rest.substr(0, colon + 1))
                                : "unknown key " + Quoted(key);
            return false;
        }
        keys.push_back({time, keystroke});
        at += colon + 1 + keyLength;
        if (at < script.size()) {
            ++at;  // the comma
            if (at == script.size()) {
                error = "a comma ends the script";
                return false;
            }
        }
    }
    return true;
}
