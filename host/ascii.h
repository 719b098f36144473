// ASCII case for names the host compares (key names, file endings, the
// locale): other bytes, UTF-8 ones included, stay as they are.
#pragma once

#include <string>
#include <string_view>

inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}
