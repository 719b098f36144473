// Reading the page's URL query into the program's command line.
#include "host/web/web_options.h"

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

}  // namespace

std::vector<std::string> ArgumentsForQuery(std::string_view query, const std::string& frameLogPath) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    const size_t fragment = query.find('#');
    if (fragment != std::string_view::npos) query = query.substr(0, fragment);
    std::vector<std::string> arguments;
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const size_t equals = pair.find('=');
        const std::string name = PercentDecoded(pair.substr(0, equals));
        const bool hasValue = equals != std::string_view::npos;
        const std::string value = hasValue ? PercentDecoded(pair.substr(equals + 1)) : std::string{};
        if (name == "clock" || name == "keys") {
            // Given without a value, the parser says what it lacks.
            arguments.push_back("--" + name);
            if (hasValue) arguments.push_back(value);
        } else if (name == "virtual-time") {
            arguments.emplace_back("--virtual-time");
        } else if (name == "frame-log") {
            arguments.emplace_back("--frame-log");
            arguments.push_back(frameLogPath);
        }
    }
    return arguments;
}
