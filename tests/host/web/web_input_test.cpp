// The web page's input: browser key events as the PC's codes (the same the
// window gives), and the URL query as the command line, or refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/web/web_keys.h"
#include "host/web/web_options.h"

namespace {

struct KeyCase {
    const char* Key;
    bool Ctrl, Alt, Meta;
    WebKeyAction Action;
    uint8_t Char, Scan;
};

TEST(WebKeys, BrowserKeysGiveThePcsCodes) {
    constexpr auto Pc = WebKeyAction::PcKey;
    constexpr auto None = WebKeyAction::None;
    const KeyCase cases[] = {
        // Text keys, in the layout the user types with.
        {"a", false, false, false, Pc, 'a', 0},
        {"A", false, false, false, Pc, 'A', 0},
        {"+", false, false, false, Pc, '+', 0},
        {"*", false, false, false, Pc, '*', 0},
        {"/", false, false, false, Pc, '/', 0},
        {"4", false, false, false, Pc, '4', 0},
        {" ", false, false, false, Pc, 32, 0},
        // Beyond ASCII: the code page 437 code that shows the character.
        {"\xC3\xA9", false, false, false, Pc, 130, 0},      // é
        {"\xC3\x84", false, false, false, Pc, 142, 0},      // Ä
        {"\xE2\x82\xAC", false, false, false, None, 0, 0},  // € has no code
        // The keys with a character code of their own.
        {"Enter", false, false, false, Pc, 13, 0},
        {"Escape", false, false, false, Pc, 27, 0},
        {"Backspace", false, false, false, Pc, 8, 0},
        {"Tab", false, false, false, Pc, 9, 0},
        // Two-code keys: zero, then the scan code (the keypad with Num Lock
        // off is named the same by the browser).
        {"ArrowUp", false, false, false, Pc, 0, 72},
        {"ArrowDown", false, false, false, Pc, 0, 80},
        {"ArrowLeft", false, false, false, Pc, 0, 75},
        {"ArrowRight", false, false, false, Pc, 0, 77},
        {"Home", false, false, false, Pc, 0, 71},
        {"End", false, false, false, Pc, 0, 79},
        {"PageUp", false, false, false, Pc, 0, 73},
        {"PageDown", false, false, false, Pc, 0, 81},
        {"Insert", false, false, false, Pc, 0, 82},
        {"Delete", false, false, false, Pc, 0, 83},
        {"F1", false, false, false, Pc, 0, 59},
        {"F10", false, false, false, Pc, 0, 68},
        {"F11", false, false, false, Pc, 0, 133},
        // F12 is the screenshot, as in the window.
        {"F12", false, false, false, WebKeyAction::Screenshot, 0, 0},
        // Modifiers alone, and keys the PC has no code for.
        {"Shift", false, false, false, None, 0, 0},
        {"Control", true, false, false, None, 0, 0},
        {"CapsLock", false, false, false, None, 0, 0},
        {"Unidentified", false, false, false, None, 0, 0},
        {"", false, false, false, None, 0, 0},
        {"\x7F", false, false, false, None, 0, 0},
        {"\xC3", false, false, false, None, 0, 0},  // a broken character
        // Browser shortcuts type nothing; AltGr (Ctrl with Alt) does.
        {"r", true, false, false, None, 0, 0},
        {"c", false, false, true, None, 0, 0},
        {"@", true, true, false, Pc, '@', 0},
        {"Escape", true, false, false, Pc, 27, 0},
    };
    for (const KeyCase& c : cases) {
        const WebKey key = KeyForKeyEvent(c.Key, c.Ctrl, c.Alt, c.Meta);
        EXPECT_EQ(key.Action, c.Action) << "'" << c.Key << "'";
        if (c.Action == Pc) {
            EXPECT_EQ(key.Key.Char, c.Char) << "'" << c.Key << "'";
            EXPECT_EQ(key.Key.Scan, c.Scan) << "'" << c.Key << "'";
        }
    }
}

// The player's keys are the window's, from the same keystrokes; the page
// adds the Pause key and leaves F11 (the window's recording) to the PC.
TEST(WebKeys, ThePlayersKeysAreTheWindows) {
    struct Case {
        const char* Key;
        bool Ctrl;
        std::optional<PlayerAction> Action;
    };
    const Case cases[] = {
        {" ", false, PlayerAction::Pause},
        {"Pause", false, PlayerAction::Pause},
        {"ArrowDown", false, PlayerAction::Step},
        {"ArrowLeft", false, PlayerAction::Back},
        {"ArrowRight", false, PlayerAction::Forward},
        {"PageUp", false, PlayerAction::PreviousScene},
        {"PageDown", false, PlayerAction::NextScene},
        {"Home", false, PlayerAction::Restart},
        {"[", false, PlayerAction::Slower},
        {"]", false, PlayerAction::Faster},
        {"F11", false, std::nullopt},
        {"ArrowUp", false, std::nullopt},
        {"+", false, std::nullopt},
        {"Escape", false, std::nullopt},
        {"F12", false, std::nullopt},
        {"[", true, std::nullopt},  // a browser's shortcut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerActionForKeyEvent(c.Key, KeyForKeyEvent(c.Key, c.Ctrl, false, false)), c.Action)
            << "'" << c.Key << "'";
    }
}

struct QueryCase {
    const char* Query;
    std::vector<std::string> Arguments;
};

TEST(WebQuery, QueryOptionsBecomeTheCommandLinesOptions) {
    const QueryCase cases[] = {
        {"", {}},
        {"?", {}},
        {"?virtual-time", {"--virtual-time"}},
        {"?frame-log", {"--frame-log", "/log.tsv"}},
        {"?timedemo&frame-log", {"--frame-log", "/log.tsv", "--timedemo"}},
        {"?frame-log=yes&virtual-time=1", {"--virtual-time", "--frame-log", "/log.tsv"}},
        // A switch can be turned off, and the last of a repeated name counts.
        {"?virtual-time=no", {}},
        {"?virtual-time=OFF&frame-log=false&timedemo=0", {}},
        {"?virtual-time&virtual-time=no", {}},
        {"?clock=bios&clock=exact", {"--clock", "exact"}},
        {"clock=bios", {"--clock", "bios"}},
        // A "+" is the plus key, not a space; percent escapes are decoded.
        {"?keys=2000:+,3000:esc", {"--keys", "2000:+,3000:esc"}},
        {"?keys=2000%3A%2B%2C9000:esc", {"--keys", "2000:+,9000:esc"}},
        {"?keys=1:%20", {"--keys", "1: "}},
        {"?keys=1:%", {"--keys", "1:%"}},
        {"?keys=", {"--keys", ""}},
        // Empty parts, the fragment, and the names sites add to shared links.
        {"?utm_source=x&clock=exact&&fbclid=1&", {"--clock", "exact"}},
        {"?clock=exact#bogus", {"--clock", "exact"}},
        // The page's own switch is not the command line's.
        {"?embed", {}},
    };
    for (const QueryCase& c : cases) {
        const PageQuery page = ReadPageQuery(c.Query, "/log.tsv");
        EXPECT_EQ(page.Problem, "") << c.Query;
        EXPECT_EQ(page.Arguments, c.Arguments) << c.Query;
    }
    EXPECT_TRUE(ReadPageQuery("?embed=yes", "/log.tsv").Embed);
    EXPECT_FALSE(ReadPageQuery("?embed=no", "/log.tsv").Embed);
    EXPECT_TRUE(ReadPageQuery("?timedemo", "/log.tsv").Timedemo);
    EXPECT_TRUE(ReadPageQuery("?frame-log", "/log.tsv").FrameLog);
}

// t= starts the player at a time of the demo, in seconds as the page shows
// them (and as "copy link" writes them); it is the page's, not the command
// line's.
TEST(WebQuery, TheStartTimeIsSecondsOrMinutesAndSeconds) {
    struct Case {
        const char* Query;
        uint64_t Ms;
    };
    const Case cases[] = {
        {"", 0},
        {"?t=0", 0},
        {"?t=42", 42'000},
        {"?t=42.5", 42'500},
        {"?t=42.125", 42'125},
        {"?t=0.001", 1},
        {"?t=1:05", 65'000},
        {"?t=1:05.3", 65'300},
        {"?t=0:00", 0},
        {"?t=99:59.999", 5'999'999},
        {"?t=90&t=12", 12'000},  // the last counts
        {"?t=1000000", 1'000'000'000},
    };
    for (const Case& c : cases) {
        const PageQuery page = ReadPageQuery(c.Query, "/log.tsv");
        EXPECT_EQ(page.Problem, "") << c.Query;
        EXPECT_EQ(page.StartMs, c.Ms) << c.Query;
        EXPECT_TRUE(page.Arguments.empty()) << c.Query;
    }
    const char* const refused[] = {"?t",    "?t=",        "?t=-1",       "?t=1e3",   "?t=4.2.1",   "?t=1.",
                                   "?t=.5", "?t=1.0001",  "?t=1:5",      "?t=1:60",  "?t=1:05:00", "?t=:05",
                                   "?t=+3", "?t=1000001", "?t=99999999", "?t=%2042", "?t=1m5s"};
    for (const char* query : refused) {
        const std::string problem = ReadPageQuery(query, "/log.tsv").Problem;
        EXPECT_NE(problem.find("is not a time of the demo: t=SECONDS starts it there"), std::string::npos) << query;
    }
    EXPECT_EQ(ReadPageQuery("?t=5&timedemo", "/log.tsv").Problem,
              "t= starts the player at a time, and timedemo plays without it: give one or the other.");
}

// "Copy link": the options as the page was given them, the time as t=.
TEST(WebQuery, ALinkKeepsTheOptionsAndSaysTheTime) {
    struct Case {
        const char* Query;
        uint64_t Ms;
        const char* Shared;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"", 99, ""},
        {"", 42'000, "?t=42"},
        {"?", 42'399, "?t=42.3"},
        {"?clock=exact&keys=2000:+,3000:esc", 61'050, "?clock=exact&keys=2000:+,3000:esc&t=61"},
        {"?t=12&virtual-time&t=3", 5'500, "?virtual-time&t=5.5"},
        {"?utm_source=chat&keys=1:%20&fbclid=x&&#frag", 0, "?keys=1:%20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareQuery(c.Query, c.Ms), c.Shared) << c.Query;
        // What the link says is what the page reads from it.
        const PageQuery page = ReadPageQuery(c.Shared, "/log.tsv");
        EXPECT_EQ(page.Problem, "") << c.Shared;
        EXPECT_EQ(page.StartMs, c.Ms / 100 * 100) << c.Shared;
    }
}

struct RefusedCase {
    std::string Query;
    std::string Problem;  // the start of the message
};

// Every query the page cannot take is refused with one message, and no
// argument reaches the command line.
TEST(WebQuery, BadQueriesAreRefusedInThePagesWords) {
    const std::string long40(40, 'x');
    const RefusedCase cases[] = {
        {"?bogus=1",
         "\u201Cbogus\u201D is not an option of this page. Its options are clock=bios or clock=exact, "
         "virtual-time, keys=SCRIPT (for example keys=3000:esc), frame-log, timedemo, embed and t=SECONDS (for "
         "example t=42.5)."},
        {"?scale=3&clock=exact", "\u201Cscale\u201D is not an option"},
        {"?display=none", "\u201Cdisplay\u201D is not an option"},
        {"?Clock=exact", "\u201CClock\u201D is not an option"},
        {"?=1", "\u201C\u201D is not an option"},
        {"?clock=fast", "clock=\u201Cfast\u201D is not a clock of this page: clock=bios steps"},
        {"?clock", "clock needs a value: clock=bios or clock=exact."},
        {"?clock=", "clock needs a value"},
        {"?virtual-time=maybe",
         "virtual-time=\u201Cmaybe\u201D is neither on nor off: virtual-time (or "
         "virtual-time=yes) turns it on, virtual-time=no leaves it off."},
        {"?embed=2", "embed=\u201C2\u201D is neither on nor off"},
        {"?keys=100:escape", "keys=\u201C100:escape\u201D is not a key script (unknown key 'escape'). A script is"},
        // A character the script has no key for.
        {"?keys=1:%E2%82%AC", "keys=\u201C1:\u20AC\u201D is not a key script (unknown key '\u20AC')"},
        // Long values are cut, in the page's quotation and the script's.
        {"?keys=" + std::string(60000, 'x'),
         "keys=\u201C" + long40 + "\u2026\u201D is not a key script (expected MS:KEY at '" + long40 + "\u2026')"},
        {"?" + std::string(60000, 'x'), "\u201C" + long40 + "\u2026\u201D is not an option"},
        // The first problem is the one said.
        {"?clock=fast&bogus", "clock=\u201Cfast\u201D"},
    };
    for (const RefusedCase& c : cases) {
        const PageQuery page = ReadPageQuery(c.Query, "/log.tsv");
        EXPECT_EQ(page.Problem.substr(0, c.Problem.size()), c.Problem) << c.Query.substr(0, 60);
        EXPECT_LT(page.Problem.size(), 400u) << c.Query.substr(0, 60);
        EXPECT_TRUE(page.Arguments.empty()) << c.Query.substr(0, 60);
    }
}

TEST(WebQuery, QuotedTextIsCutAtACharacterNotAByte) {
    std::string text;
    for (int i = 0; i < 41; ++i) text += "\u00E9";  // two bytes each
    EXPECT_EQ(QuotedForMessage(text), "\u201C" + text.substr(0, 80) + "\u2026\u201D");
    EXPECT_EQ(QuotedForMessage(text.substr(0, 80)), "\u201C" + text.substr(0, 80) + "\u201D");
    EXPECT_EQ(QuotedForMessage("a\tb\x7F"), "\u201Ca?b?\u201D");
}

TEST(WebQuery, AValueNoCommandLineCanCarryIsRefusedClearly) {
    struct Case {
        const char* Query;
        const char* Problem;  // "": taken
    };
    const Case cases[] = {
        // A NUL would end the argument there, the rest dropped unseen.
        {"?keys=3000:esc%00junk", "keys=\u201C3000:esc%00junk\u201D: a value cannot hold %00 (a NUL byte)."},
        {"?clock=%00", "clock=\u201C%00\u201D: a value cannot hold %00 (a NUL byte)."},
        {"?frame-log=%00", "frame-log=\u201C%00\u201D: a value cannot hold %00 (a NUL byte)."},
        // Bytes that are no UTF-8 text: said as the query has them.
        {"?keys=%FF%FE%80", "keys=\u201C%FF%FE%80\u201D: the value is not UTF-8 text."},
        {"?keys=1:%C3", "keys=\u201C1:%C3\u201D: the value is not UTF-8 text."},
        {"?keys=1:%ED%A0%80", "keys=\u201C1:%ED%A0%80\u201D: the value is not UTF-8 text."},  // a surrogate
        // The names sites add to links are not looked at.
        {"?keys=3000:esc&utm_source=%FF%00", ""},
        {"?virtual-time&frame-log", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadPageQuery(c.Query, "/log.tsv").Problem, c.Problem) << c.Query;
}

}  // namespace
