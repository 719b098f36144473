// The headless host and its display: the frame log, the recorder and the
// display all watch the same checkpoints; and the run from options to exit.
#include "host/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/data_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The display is shown at most about 70 times a second: as often as a CRT
// refreshed mode 13h, and a wait loop reads the clock far more often.
constexpr Clock::duration PresentInterval = std::chrono::microseconds(1'000'000 / 70);

bool TerminalUsable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && TerminalReachable(); }

// Host errors are one line starting with the program's name.
void ReportHostError(std::string message) {
    for (char& c : message) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (message.rfind("nk3d:", 0) != 0) message = "nk3d: " + message;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

// The session is the PC's host exactly as long as it lives.
struct AttachedHost {
    explicit AttachedHost(pc::Host& host) { pc::AttachHost(&host); }
    ~AttachedHost() { pc::AttachHost(nullptr); }
    AttachedHost(const AttachedHost&) = delete;
    AttachedHost& operator=(const AttachedHost&) = delete;
};

int Play(const Options& options, void (*program)()) {
    const DisplayKind display = ChooseDisplay(options, {GraphicalDisplayReachable, TerminalUsable});

    pc::Settings settings;
    settings.VirtualTime = UsesVirtualTime(options, display);
    settings.Clock = options.Clock;
    settings.DataFolder = options.DataFolder.empty() ? DefaultDataFolder() : options.DataFolder;
    settings.Keys = options.Keys;
    settings.HasFpu = true;
    pc::PowerOn(settings);

    FrameLog log;
    if (!options.FrameLog.empty() && !log.Open(options.FrameLog)) {
        throw HostError("nk3d: cannot write the frame log " + options.FrameLog + ": " + std::strerror(errno));
    }
    std::unique_ptr<Recorder> recorder;
    if (!options.Record.empty()) recorder = OpenRecorder(options.Record);
    std::unique_ptr<Display> screen;
    if (display == DisplayKind::Window) screen = OpenWindowDisplay(options);
    if (display == DisplayKind::Terminal) screen = OpenTerminalDisplay(options);

    Session session(std::move(screen), std::move(recorder), log,
                    display == DisplayKind::None && !options.Timedemo);
    const AttachedHost attached(session);
    const Clock::time_point start = Clock::now();
    const int exitCode = pc::Boot(program);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // The log is complete as far as the program went, whatever else failed.
    if (!log.Close()) throw HostError("nk3d: could not write the frame log " + options.FrameLog);
    if (!session.Failure().empty()) throw HostError(session.Failure());
    if (options.Timedemo) {
        const double rate = seconds > 0 ? static_cast<double>(pc::Stats.Renders) / seconds : 0.0;
        std::printf("timedemo: %llu renders, %llu frames in %.3f s (%.1f renders/s)\n",
                    static_cast<unsigned long long>(pc::Stats.Renders),
                    static_cast<unsigned long long>(log.Lines()), seconds, rate);
        if (std::fflush(stdout) != 0) throw HostError("nk3d: cannot write to standard output");
    }
    return exitCode;
}

}  // namespace

DisplayKind ChooseDisplay(const Options& options, const DisplayProbes& probes) {
    if (options.Timedemo) return DisplayKind::None;
    if (options.Display != DisplayKind::Auto) return options.Display;
    if (probes.Graphical()) return DisplayKind::Window;
    if (probes.Terminal()) return DisplayKind::Terminal;
    return DisplayKind::None;
}

bool UsesVirtualTime(const Options& options, DisplayKind display) {
    return options.VirtualTime || options.Timedemo || display == DisplayKind::None;
}

Session::Session(std::unique_ptr<Display> display, std::unique_ptr<Recorder> recorder, FrameLog& log,
                 bool consoleToStdout)
    : Display_(std::move(display)), Recorder_(std::move(recorder)), Log_(log), ConsoleToStdout_(consoleToStdout) {}

void Session::OnCheckpoint(pc::Checkpoint kind) {
    Log_.Observe();
    const uint64_t ms = pc::MillisecondsSinceStart();
    if (kind == pc::Checkpoint::ProgramEnd) {
        // Before the exit procedures: everything the program showed is saved
        // even when a run-time error ends it.
        Log_.Flush();
        if (Recorder_) {
            try {
                Recorder_->Finish(ms);
            } catch (const HostError& error) {
                Recorder_.reset();
                Fail(error, false);
            }
        }
        if (Display_) {
            try {
                Display_->Present();
            } catch (const HostError& error) {
                Display_.reset();
                Fail(error, false);
            }
        }
        return;
    }
    if (Recorder_) {
        try {
            Recorder_->Checkpoint(ms);
        } catch (const HostError& error) {
            Recorder_.reset();  // an unfinished recording leaves no file
            Fail(error, true);
        }
    }
    if (Display_) {
        try {
            // Input is taken with every picture and at every key test, so a
            // key is seen at the test that follows it. A closed window ends
            // the program from Poll (pc::Halt).
            const bool presented = PresentIfDue();
            if (presented || kind == pc::Checkpoint::KeyTest || kind == pc::Checkpoint::KeyRead) Display_->Poll();
        } catch (const HostError& error) {
            Display_.reset();
            Fail(error, true);
        }
    }
}

bool Session::OnConsoleLine(std::string_view line) {
    if (!ConsoleToStdout_) return true;
    // Flushed line by line: a write that fails must fail this console write.
    const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    return written;
}

bool Session::TakeHostKey(pc::Keystroke key) { return Display_ ? Display_->TakeHostKey(key) : false; }

void Session::WaitForInput(uint32_t milliseconds) {
    if (!Display_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    try {
        PresentIfDue();
        Display_->WaitForInput(milliseconds);
    } catch (const HostError& error) {
        Display_.reset();
        Fail(error, true);
    }
}

bool Session::PresentIfDue() {
    const Clock::time_point now = Clock::now();
    if (now - LastPresent_ < PresentInterval) return false;
    Display_->Present();
    LastPresent_ = now;
    return true;
}

void Session::Fail(const HostError& error, bool endProgram) {
    if (Failure_.empty()) Failure_ = error.what();
    if (endProgram) pc::Halt(0);  // the exit procedures still run; the exit code becomes 70
}

int RunProgram(const Options& options, void (*program)()) {
    try {
        return Play(options, program);
    } catch (const HostError& error) {
        ReportHostError(error.what());
        return HostErrorExitCode;
    }
}
