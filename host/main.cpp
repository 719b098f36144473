// nk3d: plays the demo once on the model PC, shown in a window, in a
// terminal or nowhere, as the host options say. The one place that knows
// which backends the program was built with.
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/program.h"
#include "host/options.h"
#include "host/session.h"
#if NK3D_WITH_WINDOW
#include "host/window/window.h"
#endif
#if NK3D_WITH_TERMINAL
#include "host/terminal/terminal.h"
#endif
#if NK3D_WITH_RECORD
#include "host/record/recorder.h"
#endif

namespace {

Backends BuiltBackends() {
    Backends backends;
#if NK3D_WITH_WINDOW
    backends.Window = WindowBackend;
#endif
#if NK3D_WITH_TERMINAL
    backends.Terminal = TerminalBackend;
#endif
#if NK3D_WITH_RECORD
    backends.OpenRecorder = [](const std::string& path, RecordingKind kind) { return OpenRecorder(path, kind); };
#endif
    return backends;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed standard output is a failed console write (a run-time error),
    // and a recording pipe that breaks is a host error: neither may kill us.
    std::signal(SIGPIPE, SIG_IGN);

    const Backends backends = BuiltBackends();
    Options options;
    const ParseOutcome parsed = ParseOptions(argc, argv, options, backends.Built());
    if (parsed.Status == ParseStatus::Help) {
        std::fputs(parsed.Text.c_str(), stdout);
        return 0;
    }
    if (parsed.Status == ParseStatus::Usage) {
        std::fprintf(stderr, "%s\n", parsed.Text.c_str());
        return UsageExitCode;
    }
    try {
        return RunProgram(options, backends, DemoProgram);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", HostErrorLine(error.what()).c_str());
        return HostErrorExitCode;
    }
}
