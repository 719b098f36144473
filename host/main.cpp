// nk3d: plays the demo once on the model PC, shown in a window, in a
// terminal or nowhere, as the host options say.
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/program.h"
#include "host/options_parse.h"
#include "host/session.h"

int main(int argc, char** argv) {
    // A closed standard output is a failed console write (a run-time error),
    // and a recording pipe that breaks is a host error: neither may kill us.
    std::signal(SIGPIPE, SIG_IGN);

    Options options;
    const ParseOutcome parsed = ParseOptions(argc, argv, options);
    if (parsed.Status == ParseStatus::Help) {
        std::fputs(parsed.Text.c_str(), stdout);
        return 0;
    }
    if (parsed.Status == ParseStatus::Usage) {
        std::fprintf(stderr, "%s\n", parsed.Text.c_str());
        return UsageExitCode;
    }
    try {
        return RunProgram(options, DemoProgram);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nk3d: %s\n", error.what());
        return HostErrorExitCode;
    }
}
