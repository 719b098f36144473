// Reading the page's URL query into the program's command line, and the
// page's messages about a query it cannot take.
#include "host/web/web_options.h"

#include <array>

#include "host/ascii.h"
#include "host/keys_script.h"
#include "platform/charset.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX as its byte; a "%" not followed by two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// What the page takes, for the message that refuses anything else.
constexpr std::string_view OptionsList =
    "Its options are clock=bios or clock=exact, virtual-time, keys=SCRIPT (for example keys=3000:esc), "
    "frame-log, timedemo, embed and t=SECONDS (for example t=42.5).";

// The latest time t= may name: far beyond the demo's length (a live run
// waits at the credits as long as nobody presses a key), and well inside
// the milliseconds' range.
constexpr uint64_t LatestStartSeconds = 1'000'000;

// t=SECONDS: a whole number of seconds with up to three decimals, or
// M:SS with the same, as the page shows times; false when it is neither.
bool ReadStartTime(std::string_view text, uint64_t& ms) {
    uint64_t minutes = 0;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view whole = text.substr(0, colon);
        if (whole.empty() || whole.size() > 5) return false;
        for (char c : whole) {
            if (c < '0' || c > '9') return false;
            minutes = minutes * 10 + uint64_t(c - '0');
        }
        text.remove_prefix(colon + 1);
        // The seconds after a colon are two digits, as 1:05.
        if (text.size() < 2 || text[0] < '0' || text[0] > '5' || text[1] < '0' || text[1] > '9' ||
            (text.size() > 2 && text[2] != '.'))
            return false;
    }
    const size_t point = text.find('.');
    const std::string_view seconds = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (seconds.empty() || seconds.size() > 7 || (point != std::string_view::npos && fraction.empty()) ||
        fraction.size() > 3)
        return false;
    uint64_t total = 0;
    for (char c : seconds) {
        if (c < '0' || c > '9') return false;
        total = total * 10 + uint64_t(c - '0');
    }
    total += minutes * 60;
    if (total > LatestStartSeconds) return false;
    uint64_t thousandths = 0;
    for (size_t i = 0; i < 3; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return false;
        thousandths = thousandths * 10 + uint64_t(c - '0');
    }
    ms = total * 1000 + thousandths;
    return true;
}

// Names that sites and link shorteners append to a link when it is shared;
// they are the link's, not the page's.
bool IsTrackingName(std::string_view name) {
    constexpr std::array<std::string_view, 5> Names{"fbclid", "gclid", "dclid", "msclkid", "igshid"};
    if (name.substr(0, 4) == "utm_") return true;
    for (std::string_view known : Names)
        if (name == known) return true;
    return false;
}

// A switch's value: on, off, or neither (false).
bool ReadSwitch(bool hasValue, const std::string& value, bool& on) {
    const std::string lower = AsciiLower(value);
    if (!hasValue || lower.empty() || lower == "yes" || lower == "on" || lower == "true" || lower == "1") {
        on = true;
        return true;
    }
    if (lower == "no" || lower == "off" || lower == "false" || lower == "0") {
        on = false;
        return true;
    }
    return false;
}

// Whether text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        char32_t character = 0;
        const size_t length = pc::DecodeUtf8(text.substr(at), character);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Why a value cannot become a command-line argument at all: a NUL byte
// (the argument would end there, the rest dropped unseen) or bytes that are
// not UTF-8 text (which no message could show). Said with the value as the
// query has it; empty when it can.
std::string UnusableValue(const std::string& name, const std::string& value, std::string_view raw) {
    if (value.find('\0') != std::string::npos)
        return name + "=" + QuotedForMessage(raw) + ": a value cannot hold %00 (a NUL byte).";
    if (!IsUtf8(value)) return name + "=" + QuotedForMessage(raw) + ": the value is not UTF-8 text.";
    return {};
}

// The message as the page shows it: every character one a page can show.
std::string Shown(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        char32_t c = 0;
        const size_t length = pc::DecodeUtf8(text, c);
        if (length == 0) {
            pc::AppendUtf8(out, U'\uFFFD');
            text.remove_prefix(1);
            continue;
        }
        if (c < 0x20 || c == 0x7F) out.push_back('?');
        else out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace

std::string QuotedForMessage(std::string_view text) {
    std::string cut;
    size_t characters = 0;
    while (!text.empty() && characters < QuotedCharacters) {
        char32_t c = 0;
        const size_t length = pc::DecodeUtf8(text, c);
        const size_t taken = length == 0 ? 1 : length;
        cut.append(text.substr(0, taken));
        text.remove_prefix(taken);
        ++characters;
    }
    if (!text.empty()) cut += "\u2026";
    return "\u201C" + Shown(cut) + "\u201D";
}

PageQuery ReadPageQuery(std::string_view query, const std::string& frameLogPath) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    const size_t fragment = query.find('#');
    if (fragment != std::string_view::npos) query = query.substr(0, fragment);

    PageQuery page;
    bool virtualTime = false, clockGiven = false, keysGiven = false, startGiven = false;
    std::string clock, keys;
    auto refuse = [&page](std::string problem) {
        if (page.Problem.empty()) page.Problem = Shown(problem);
    };
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (pair.empty()) continue;  // "&&", or a "&" at the end
        const size_t equals = pair.find('=');
        const std::string name = PercentDecoded(pair.substr(0, equals));
        const bool hasValue = equals != std::string_view::npos;
        const std::string_view raw = hasValue ? pair.substr(equals + 1) : std::string_view{};
        const std::string value = PercentDecoded(raw);
        bool* flag = name == "virtual-time" ? &virtualTime
                     : name == "frame-log"  ? &page.FrameLog
                     : name == "timedemo"   ? &page.Timedemo
                     : name == "embed"      ? &page.Embed
                                            : nullptr;
        const bool pages = flag != nullptr || name == "clock" || name == "keys" || name == "t";
        if (pages) {
            if (const std::string unusable = UnusableValue(name, value, raw); !unusable.empty()) {
                refuse(unusable);
                continue;
            }
        }
        if (flag != nullptr) {
            if (!ReadSwitch(hasValue, value, *flag)) {
                refuse(name + "=" + QuotedForMessage(value) + " is neither on nor off: " + name + " (or " + name +
                       "=yes) turns it on, " + name + "=no leaves it off.");
            }
        } else if (name == "clock") {
            clockGiven = true;
            clock = value;
            if (!hasValue || value.empty()) {
                refuse("clock needs a value: clock=bios or clock=exact.");
            } else if (value != "bios" && value != "exact") {
                refuse("clock=" + QuotedForMessage(value) +
                       " is not a clock of this page: clock=bios steps 18.2 times a second as a PC's clock did, "
                       "clock=exact every hundredth.");
            }
        } else if (name == "keys") {
            keysGiven = true;
            keys = value;
            std::vector<pc::ScriptedKey> parsed;
            std::string problem;
            if (!ParseKeyScript(value, parsed, problem)) {
                refuse("keys=" + QuotedForMessage(value) + " is not a key script (" + problem +
                       "). A script is a comma-separated list of MS:KEY, for example keys=3000:esc,9000:esc.");
            }
        } else if (name == "t") {
            startGiven = true;
            if (!ReadStartTime(value, page.StartMs)) {
                refuse("t=" + QuotedForMessage(value) +
                       " is not a time of the demo: t=SECONDS starts it there, for example t=42.5 or t=1:05.");
            }
        } else if (!IsTrackingName(name)) {
            refuse(QuotedForMessage(name) + " is not an option of this page. " + std::string(OptionsList));
        }
    }
    if (page.Problem.empty() && startGiven && page.Timedemo)
        refuse("t= starts the player at a time, and timedemo plays without it: give one or the other.");
    if (!page.Problem.empty()) return page;

    if (clockGiven) page.Arguments.insert(page.Arguments.end(), {"--clock", clock});
    if (virtualTime) page.Arguments.emplace_back("--virtual-time");
    if (keysGiven) page.Arguments.insert(page.Arguments.end(), {"--keys", keys});
    if (page.FrameLog) page.Arguments.insert(page.Arguments.end(), {"--frame-log", frameLogPath});
    if (page.Timedemo) page.Arguments.emplace_back("--timedemo");
    return page;
}

std::string ShareQuery(std::string_view query, uint64_t ms) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    query = query.substr(0, query.find('#'));
    std::string shared;
    auto add = [&shared](std::string_view pair) {
        shared += shared.empty() ? "?" : "&";
        shared += pair;
    };
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const std::string name = PercentDecoded(pair.substr(0, pair.find('=')));
        if (pair.empty() || name == "t" || IsTrackingName(name)) continue;
        add(pair);
    }
    if (ms >= 100) {
        const uint64_t tenths = ms / 100;
        std::string moment = "t=";
        moment += std::to_string(tenths / 10);
        if (tenths % 10 != 0) {
            moment += '.';
            moment += static_cast<char>('0' + tenths % 10);
        }
        add(moment);
    }
    return shared;
}
