// The --keys grammar: what each script gives, and the scripts refused.
#include <gtest/gtest.h>

#include "host/keys_script.h"

namespace {

struct Key {
    uint64_t Ms;
    uint8_t Char, Scan;
};

struct GoodScript {
    const char* Script;
    std::vector<Key> Keys;
};

TEST(KeyScript, ScriptsGiveTheirKeysInScriptOrder) {
    const GoodScript cases[] = {
        {"", {}},
        {"0:a", {{0, 'a', 0}}},
        {"1500:esc", {{1500, 27, 0}}},
        {"10:enter,20:space,30:tab,40:backspace", {{10, 13, 0}, {20, 32, 0}, {30, 9, 0}, {40, 8, 0}}},
        {"1:up,2:down,3:left,4:right", {{1, 0, 72}, {2, 0, 80}, {3, 0, 75}, {4, 0, 77}}},
        {"1:home,2:end,3:insert,4:delete,5:pageup,6:pagedown",
         {{1, 0, 71}, {2, 0, 79}, {3, 0, 82}, {4, 0, 83}, {5, 0, 73}, {6, 0, 81}}},
        {"1:f1,2:f5,3:f10,4:f11,5:f12", {{1, 0, 59}, {2, 0, 63}, {3, 0, 68}, {4, 0, 133}, {5, 0, 134}}},
        {"1:F12,2:Esc", {{1, 0, 134}, {2, 27, 0}}},
        // The surface scene's steering keys and digits are characters.
        {"5:+,5:-,5:*,5:/,5:1,5:4", {{5, '+', 0}, {5, '-', 0}, {5, '*', 0}, {5, '/', 0}, {5, '1', 0}, {5, '4', 0}}},
        // Later keys may come first in the script: order is kept as written.
        {"900:b,100:a", {{900, 'b', 0}, {100, 'a', 0}}},
        // One character may be a comma, a colon or a space.
        {"1:,,2::,3: ", {{1, ',', 0}, {2, ':', 0}, {3, ' ', 0}}},
        {"1:,", {{1, ',', 0}}},
        {"18446744073709551615:x", {{18446744073709551615ull, 'x', 0}}},
    };
    for (const GoodScript& c : cases) {
        std::vector<pc::ScriptedKey> keys{{7, {7, 7}}};
        std::string error;
        ASSERT_TRUE(ParseKeyScript(c.Script, keys, error)) << c.Script << ": " << error;
        ASSERT_EQ(keys.size(), c.Keys.size()) << c.Script;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].Ms, c.Keys[i].Ms) << c.Script << " key " << i;
            EXPECT_EQ(keys[i].Key.Char, c.Keys[i].Char) << c.Script << " key " << i;
            EXPECT_EQ(keys[i].Key.Scan, c.Keys[i].Scan) << c.Script << " key " << i;
        }
    }
}

TEST(KeyScript, BadScriptsAreRefusedWithAReason) {
    const char* bad[] = {
        "a",            // no time
        ":a",           // empty time
        "10",           // no key
        "10:",          // empty key
        "10:a,",        // trailing comma
        ",10:a",        // leading comma
        "10:a,,20:b",   // empty entry
        "-5:a",         // negative time
        "+5:a",         // signed time
        "1e3:a",        // not whole digits
        "18446744073709551616:a",  // past 64 bits
        "10:escape",    // unknown name
        "10:f13",       // no such function key
        "10:f0",
        "10:ab",        // two characters are not a key
        "10:a b",
        "10:\t",        // control characters have no key here
        "10:\xc3\xa9",  // nor has a multi-byte character
        "10:,20:a",     // a comma key must be followed by a comma or the end
        "10:a;20:b",
    };
    for (const char* script : bad) {
        std::vector<pc::ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(ParseKeyScript(script, keys, error)) << script;
        EXPECT_FALSE(error.empty()) << script;
    }
}

}  // namespace
