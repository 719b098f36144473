// The web build's entry: the page calls nk3d_play with its URL's query once
// the data files are in place, and again for each "play again".
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/program.h"
#include "host/options_parse.h"
#include "host/session.h"
#include "host/web/web_display.h"
#include "host/web/web_options.h"
#include "platform/pc.h"
#include "tools/psf_font.h"

namespace {

// Where the page puts the data files and reads the frame log, in the
// program's own file system.
constexpr const char* DataFolder = "/data";
constexpr const char* FrameLogFile = "/frame-log.tsv";

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

// The characters of the text screen, 25 lines of 80 (code page 437 as
// UTF-8, the blank codes 0 and 255 as spaces): what the page offers its
// tests and a reader that wants the credits as text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_screen_text() {
    static std::string text;
    text.clear();
    for (int row = 0; row < pc::TextRows; ++row) {
        for (int column = 0; column < pc::TextColumns; ++column) {
            const uint8_t code = pc::Console.Cells[row][column][0];
            AppendUtf8(text, code == 0 || code == 255 ? U' ' : Cp437CodePoints[code]);
        }
        text.push_back('\n');
    }
    return text.c_str();
}

// Plays the demo once; the exit code, as the native program's.
extern "C" EMSCRIPTEN_KEEPALIVE int nk3d_play(const char* query) {
    std::vector<std::string> arguments{"nk3d", "--data", DataFolder};
    for (std::string& argument : ArgumentsForQuery(query, FrameLogFile)) arguments.push_back(std::move(argument));
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());

    Options options;
    const ParseOutcome parsed = ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
    if (parsed.Status != ParseStatus::Run) {
        std::fprintf(stderr, "%s\n", parsed.Text.c_str());
        return UsageExitCode;
    }
    try {
        return RunProgramOn(options, OpenPageDisplay, DemoProgram);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nk3d: %s\n", error.what());
        return HostErrorExitCode;
    }
}
