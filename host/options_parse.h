// Reading the command line into Options.
#pragma once

#include <string>

#include "host/options.h"

enum class ParseStatus : uint8_t { Run, Help, Usage };

struct ParseOutcome {
    ParseStatus Status = ParseStatus::Run;
    // Help: the text for standard output. Usage: the one line (no newline)
    // for standard error, exit code 64.
    std::string Text;
};

// argv[0] is the program's name. Every value is checked here, so that a bad
// command line stops before anything plays.
ParseOutcome ParseOptions(int argc, const char* const* argv, Options& options);
