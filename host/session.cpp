// The headless host and its display: the frame log, the recorder and the
// display all watch the same checkpoints; and the run from options to exit.
#include "host/session.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <type_traits>

#include "host/data_folder.h"
#include "host/exit_signals.h"
#include "host/program_files.h"
#include "host/run_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// The display is shown at most about 70 times a second: as often as a CRT
// refreshed mode 13h, and a wait loop reads the clock far more often.
constexpr Clock::duration PresentInterval = std::chrono::microseconds(1'000'000 / 70);

// What a session without a display shows: nothing; it waits by sleeping.
class NullDisplay final : public Display {
public:
    bool Present(std::string&) override { return true; }
    void Poll() override {}
    void WaitForInput(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

// What a session without a recording records: nothing.
class NullRecorder final : public Recorder {
public:
    bool Checkpoint(uint64_t, std::string&) override { return true; }
    bool Finish(uint64_t, std::string&) override { return true; }
};

template <typename Part, typename Null>
std::unique_ptr<Part> OrNull(std::unique_ptr<Part> part) {
    if (part) return part;
    return std::make_unique<Null>();
}

// "21.3 MB" for a recording: its file, or the numbered files of a pattern.
std::string RecordingSize(const std::string& path, uint64_t pictures) {
    uint64_t bytes = 0;
    std::error_code error;
    if (IsPngPattern(path)) {
        for (uint64_t n = 1; n <= pictures; ++n) {
            const uintmax_t size = std::filesystem::file_size(NumberedName(path, n), error);
            if (!error) bytes += size;
        }
    } else {
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) bytes = size;
    }
    char text[32];
    if (bytes >= 1'000'000) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else if (bytes >= 1'000) std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
    else std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

void ReportHostError(const std::string& message) {
    std::fprintf(stderr, "%s\n", HostErrorLine(message).c_str());
    std::fflush(stderr);
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT are noted for the whole run.
struct CaughtSignals {
    CaughtSignals() { CatchEndingSignals(); }
    ~CaughtSignals() { ReleaseEndingSignals(); }
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;
};

// The session is the PC's host exactly as long as it lives.
struct AttachedHost {
    explicit AttachedHost(pc::Host& host) { pc::AttachHost(&host); }
    ~AttachedHost() { pc::AttachHost(nullptr); }
    AttachedHost(const AttachedHost&) = delete;
    AttachedHost& operator=(const AttachedHost&) = delete;
};

// The PC's drawing threads for the length of a run, where they are wanted.
struct DrawingOnThreads {
    explicit DrawingOnThreads(bool wanted) {
        if (wanted) pc::Drawing.Start();
    }
    ~DrawingOnThreads() { pc::Drawing.Stop(); }
    DrawingOnThreads(const DrawingOnThreads&) = delete;
    DrawingOnThreads& operator=(const DrawingOnThreads&) = delete;
};

int Play(const Options& options, const Backends& backends, void (*program)()) {
    const CaughtSignals signals;
    const DisplayKind display = ChooseDisplay(options, {backends.Window.Reachable, backends.Terminal.Reachable});

    pc::Settings settings;
    settings.VirtualTime = UsesVirtualTime(options, display);
    settings.Clock = options.Clock;
    settings.DataFolder = options.DataFolder.empty() ? DefaultDataFolder() : options.DataFolder;
    settings.Keys = options.Keys;
    settings.HasFpu = true;
    // Nothing is written over the program's own files, whatever names them.
    const std::vector<ProgramFile> own = ProgramFiles(settings.DataFolder);
    const std::string& recorded = options.Recording == RecordingKind::PngPattern ? std::string() : options.Record;
    for (const auto& [option, output] :
         {std::pair{"--frame-log", options.FrameLog}, {"--record", recorded}, {"--save-run", options.SaveRun}}) {
        if (const std::string problem = OutputOverProgramFile(option, output, own); !problem.empty())
            throw UsageError(problem);
    }
    // Every module the run needs, before any output is touched: one that
    // cannot be loaded costs nothing that was there.
    if (backends.Prepare != nullptr)
        backends.Prepare(display == DisplayKind::Window, display == DisplayKind::Terminal, !options.Record.empty());
    if (!options.PlayRun.empty()) settings.Replay = &options.Played.Inputs;
    pc::PowerOn(settings);
    // The data a saved run played with, as the run begins.
    RunFile saved;
    std::unique_ptr<PendingFile> runOutput;  // the run file until it is in place
    if (!options.SaveRun.empty()) {
        runOutput = std::make_unique<PendingFile>(options.SaveRun, "cannot save the run " + options.SaveRun);
        saved.Program = NK3D_VERSION;
        saved.Data = MarkDataFiles(settings.DataFolder);
    }

    FrameLog log;
    if (!options.FrameLog.empty() && !log.Open(options.FrameLog)) throw HostError(log.Error());
    if (!settings.VirtualTime) log.WriteThrough();
    std::unique_ptr<Recorder> recorder;
    if (!options.Record.empty()) {
        if (backends.OpenRecorder == nullptr) throw HostError("this nk3d was built without recording");
        recorder = backends.OpenRecorder(options.Record, options.Recording);
    }
    const DisplayBackend* chosen = display == DisplayKind::Window     ? &backends.Window
                                   : display == DisplayKind::Terminal ? &backends.Terminal
                                                                      : nullptr;
    // Looked at before the terminal display takes standard error aside.
    const bool stderrIsTerminal = isatty(STDERR_FILENO) != 0;
    std::unique_ptr<Display> screen;
    if (chosen != nullptr) {
        if (chosen->Open == nullptr) throw HostError("this nk3d was built without that display");
        screen = chosen->Open(options);
    }

    const bool offersPlayer = screen != nullptr && screen->OffersPlayer();

    // Standard output carries the credits with no display, unless it
    // carries the frame log.
    const bool logToStdout = options.FrameLog == "-";
    Session session(std::move(screen), std::move(recorder), log,
                    display == DisplayKind::None && !options.Timedemo && !logToStdout);
    if (!options.Record.empty() && stderrIsTerminal)
        session.TellAboutRecording(options.Record, display == DisplayKind::None, true);
    const AttachedHost attached(session);
    // With nothing shown or recorded in virtual time, the window is drawn on
    // a thread of its own while the demo goes on to the next picture.
    const DrawingOnThreads drawing(settings.VirtualTime && chosen == nullptr && options.Record.empty());
    // With a display that offers it, the player: each seek back ends a play
    // and powers the PC on again for the next.
    std::optional<Player> player;
    if (offersPlayer) {
        player.emplace(session, settings);
        session.UsePlayer(&*player);
        session.UseRecorderOpener(backends.OpenRecorder);
    }
    const Clock::time_point start = Clock::now();
    int exitCode = pc::Boot(program);
    while (player && player->PowerOnAgain()) {
        pc::AttachHost(&session);
        log.Restart();
        exitCode = pc::Boot(program);
    }
    pc::Drawing.Stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (const std::string line = pc::RunErrorLine(); !line.empty() && EndingSignal() == 0) session.ShowEndMessage(line);

    // The log is complete as far as the program went, whatever else failed;
    // so is the run saved.
    if (!log.Close()) throw HostError(log.Error());
    if (!options.SaveRun.empty()) {
        saved.Inputs = pc::Received();
        std::string why;
        if (!WriteRunFile(*runOutput, saved, why)) throw HostError(why);
    }
    // A signal ends the run as closing the window does, and what failed
    // because of it (a terminal that hung up) is no failure of its own.
    const int signal = EndingSignal();
    if (signal != 0) {
        // The recording that could not be finished is lost: that is said.
        if (!session.RecordingFailure().empty()) ReportHostError(session.RecordingFailure());
        return exitCode != 0 ? exitCode : 128 + signal;
    }
    if (!session.Failure().empty()) throw HostError(session.Failure());
    if (pc::ReplayFellShort())
        throw HostError("the run in " + options.PlayRun + " did not play as it was saved: it is not this program's");
    // Nobody reads the log any more: the end is as quiet as a command-line
    // tool's, with the code a shell gives one ended by SIGPIPE.
    if (log.ReaderGone() && exitCode == 0) return 128 + SIGPIPE;
    if (options.Timedemo) {
        const double rate = seconds > 0 ? static_cast<double>(pc::Stats.Renders) / seconds : 0.0;
        // On standard error when standard output carries the frame log.
        std::FILE* out = logToStdout ? stderr : stdout;
        std::fprintf(out, "timedemo: %llu renders, %llu frames in %.3f s (%.1f renders/s)\n",
                     static_cast<unsigned long long>(pc::Stats.Renders), static_cast<unsigned long long>(log.Lines()),
                     seconds, rate);
        if (std::fflush(out) != 0) throw HostError("cannot write to standard output");
    }
    return exitCode;
}

}  // namespace

DisplayKind ChooseDisplay(const Options& options, const DisplayProbes& probes) {
    if (options.Timedemo) return DisplayKind::None;
    if (options.Display != DisplayKind::Auto) return options.Display;
    if (probes.Graphical != nullptr && probes.Graphical()) return DisplayKind::Window;
    // The terminal is drawn on standard output: not when the frame log goes there.
    if (options.FrameLog != "-" && probes.Terminal != nullptr && probes.Terminal()) return DisplayKind::Terminal;
    return DisplayKind::None;
}

bool UsesVirtualTime(const Options& options, DisplayKind display) {
    return options.VirtualTime || options.Timedemo || display == DisplayKind::None;
}

Session::Session(std::unique_ptr<Display> display, std::unique_ptr<Recorder> recorder, FrameLog& log,
                 bool consoleToStdout)
    : Shows_(display != nullptr),
      Records_(recorder != nullptr),
      Display_(OrNull<Display, NullDisplay>(std::move(display))),
      Recorder_(OrNull<Recorder, NullRecorder>(std::move(recorder))),
      Log_(log),
      ConsoleToStdout_(consoleToStdout) {}

template <typename Part, typename Step>
void Session::Guard(std::unique_ptr<Part>& part, bool endProgram, Step step) {
    std::string why;
    bool done = false;
    try {
        done = step(why);
    } catch (const HostError& error) {
        // A failure met inside a library's call (the X connection lost).
        why = error.what();
    }
    if (done) return;
    // A recorder dropped unfinished leaves no file.
    if constexpr (std::is_same_v<Part, Recorder>) {
        part = std::make_unique<NullRecorder>();
        Records_ = false;
        if (RecordingFailure_.empty()) RecordingFailure_ = why;
    } else {
        part = std::make_unique<NullDisplay>();
        Shows_ = false;
    }
    if (Failure_.empty()) Failure_ = why;
    if (endProgram) pc::Halt(0);  // the exit procedures still run; the exit code becomes 70
}

// Most checkpoints are clock readings inside a wait, with nothing shown or
// recorded: the frame log's look and the checks that may end the run, in a
// function small enough for a browser to optimise early; the rest apart.
void Session::OnCheckpoint(pc::Checkpoint kind) {
    Log_.Observe();
    const uint64_t ms = pc::MillisecondsSinceStart();
    if (kind == pc::Checkpoint::ProgramEnd) {
        EndAtCheckpoint(ms);
        return;
    }
    // A line that cannot be written ends the run at once, with its reason;
    // a reader that went away ends it without one.
    if (!Log_.Error().empty() && Failure_.empty()) {
        Failure_ = Log_.Error();
        pc::Halt(0);
    }
    if (Log_.ReaderGone() && !QuietEnd_) {
        QuietEnd_ = true;
        pc::Halt(0);
    }
    EndIfSignalled();
    // Headless with no recording (the frame log, --timedemo): nothing more
    // to do at most checkpoints, which are clock readings inside a wait.
    if (!Records_ && !ShowsProgress_ && !Shows_) return;
    ShowAtCheckpoint(kind, ms);
}

void Session::EndAtCheckpoint(uint64_t ms) {
    // Before the exit procedures: everything the program showed is saved
    // even when a run-time error ends it.
    Log_.Flush();
    if (!Log_.Error().empty() && Failure_.empty()) Failure_ = Log_.Error();
    // A play that ends for a seek back finishes nothing: it goes on.
    if (Player_ != nullptr && Player_->Restarting()) return;
    const uint64_t recorded = RecordingTime(ms);
    Guard(Recorder_, false, [&](std::string& why) {
        if (!Recorder_->Finish(recorded, why)) return false;
        ShowSaved(recorded);
        return true;
    });
    Guard(Display_, false, [&](std::string& why) { return Display_->Present(why); });
}

void Session::ShowAtCheckpoint(pc::Checkpoint kind, uint64_t ms) {
    // A player's seek under way shows and records nothing; a paced picture
    // is shown when its time has come.
    if (Player_ != nullptr) {
        Player_->BeforeShowing(kind);
        if (Player_->Hidden()) {
            Player_->AfterShowing(kind);
            return;
        }
    }
    Guard(Recorder_, true, [&](std::string& why) {
        if (!Recorder_->Checkpoint(RecordingTime(ms), why)) return false;
        if (ShowsProgress_) ShowProgress(ms);
        return true;
    });
    // Nothing shown (headless, --timedemo): not even the clock is read.
    if (!Shows_) return;
    Guard(Display_, true, [&](std::string& why) {
        // Input is taken with every picture and at every key test, so a
        // key is seen at the test that follows it. A closed window ends
        // the program from Poll (pc::Halt).
        bool presented = false;
        if (!PresentIfDue(presented, why)) return false;
        if (presented || kind == pc::Checkpoint::KeyTest || kind == pc::Checkpoint::KeyRead) Display_->Poll();
        return true;
    });
    // Held while paused; on to where a seek goes.
    if (Player_ != nullptr) Player_->AfterShowing(kind);
}

bool Session::OnConsoleLine(std::string_view line) {
    if (!ConsoleToStdout_) return true;
    // Flushed line by line: a write that fails must fail this console write.
    const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    return written;
}

bool Session::TakeHostKey(pc::Keystroke key) { return Display_->TakeHostKey(key); }

void Session::WaitForInput(uint32_t milliseconds) {
    EndIfSignalled();
    Guard(Display_, true, [&](std::string& why) {
        bool presented = false;
        if (!PresentIfDue(presented, why)) return false;
        Display_->WaitForInput(milliseconds);
        return true;
    });
    if (Player_ != nullptr) Player_->AfterWaiting();
}

void Session::UsePlayer(Player* player) {
    Player_ = player;
    Display_->UseControls(player);
}

void Session::Idle(uint32_t milliseconds) {
    EndIfSignalled();
    Guard(Display_, true, [&](std::string&) {
        Display_->Idle(milliseconds);
        return true;
    });
}

void Session::Hold(uint32_t milliseconds) {
    EndIfSignalled();
    Guard(Display_, true, [&](std::string& why) {
        if (!Display_->Present(why)) return false;
        LastPresent_ = Clock::now();
        Display_->Hold(milliseconds);
        return true;
    });
}

bool Session::CanRewind(std::string& why) const { return Log_.CanRestart(why); }

uint64_t Session::RecordingTime(uint64_t ms) {
    const uint64_t recorded = Player_ != nullptr ? Player_->RecordingMs(ms) : ms;
    return recorded > RecordFrom_ ? recorded - RecordFrom_ : 0;
}

std::string Session::ToggleRecording() {
    if (Records_ && !WindowRecording_) return "recording to " + RecordPath_ + " already";
    if (Records_) {
        // Finished as at the program's end, and said as a screenshot is.
        const uint64_t ms = RecordingTime(pc::MillisecondsSinceStart());
        std::string why, said;
        if (Recorder_->Finish(ms, why)) {
            said = "saved " + RecordPath_ + " (" + RecordingSize(RecordPath_, Recorder_->Pictures()) + ")";
        } else {
            said = "recording not saved: " + why;
        }
        std::fprintf(stderr, "%s\n", HostErrorLine(said).c_str());
        std::fflush(stderr);
        Recorder_ = std::make_unique<NullRecorder>();
        Records_ = WindowRecording_ = false;
        return said;
    }
    if (OpenRecorder_ == nullptr) return "this nk3d was built without recording";
    // The first free number, beside the screenshots.
    std::string path;
    for (int n = 1; n <= 9999 && path.empty(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "nk3d-%04d.gif", n);
        std::error_code error;
        if (!std::filesystem::exists(name, error) && !error) path = name;
    }
    if (path.empty()) return "no free recording name (nk3d-0001.gif to nk3d-9999.gif all exist)";
    try {
        Recorder_ = OpenRecorder_(path, RecordingKind::Gif);
    } catch (const HostError& error) {
        return error.what();
    }
    Records_ = WindowRecording_ = true;
    RecordPath_ = path;
    RecordFrom_ = 0;
    RecordFrom_ = RecordingTime(pc::MillisecondsSinceStart());
    return "recording " + path;
}

void Session::ShowEndMessage(const std::string& line) {
    Guard(Display_, false, [&](std::string& why) { return Display_->ShowEndMessage(line, why); });
}

void Session::TellAboutRecording(const std::string& path, bool progress, bool saved) {
    RecordPath_ = path;
    RecordShown_ = Printable(path);
    ShowsProgress_ = progress;
    ShowsSaved_ = saved;
}

void Session::ShowProgress(uint64_t ms) {
    const Clock::time_point now = Clock::now();
    if (ProgressShown_ && now - LastProgress_ < std::chrono::milliseconds(250)) return;
    LastProgress_ = now;
    ProgressShown_ = true;
    const uint64_t percent = std::min<uint64_t>(99, ms * 100 / UntouchedEndMs);
    std::fprintf(stderr, "\rnk3d: recording %s: %2llu %% of the demo", RecordShown_.c_str(),
                 static_cast<unsigned long long>(percent));
    std::fflush(stderr);
}

void Session::ShowSaved(uint64_t ms) {
    if (ProgressShown_) std::fputs("\r\x1b[K", stderr);  // the progress line goes
    ProgressShown_ = false;
    if (!ShowsSaved_) {
        std::fflush(stderr);
        return;
    }
    std::fprintf(stderr, "nk3d: saved %s (%s, %llu pictures, %.1f s)\n", RecordShown_.c_str(),
                 RecordingSize(RecordPath_, Recorder_->Pictures()).c_str(),
                 static_cast<unsigned long long>(Recorder_->Pictures()), static_cast<double>(ms) / 1000.0);
    std::fflush(stderr);
}

void Session::EndIfSignalled() {
    if (const int signal = TakeEndingSignal()) pc::Halt(static_cast<uint16_t>(128 + signal));
}

bool Session::PresentIfDue(bool& presented, std::string& why) {
    const Clock::time_point now = Clock::now();
    presented = now - LastPresent_ >= PresentInterval;
    if (!presented) return true;
    if (!Display_->Present(why)) return false;
    LastPresent_ = now;
    return true;
}

int RunProgram(const Options& options, const Backends& backends, void (*program)()) {
    try {
        return Play(options, backends, program);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s (try --help)\n", HostErrorLine(error.what()).c_str());
        return UsageExitCode;
    } catch (const HostError& error) {
        ReportHostError(error.what());
        return HostErrorExitCode;
    }
}

int PlayFromCommandLine(int argc, const char* const* argv, const Backends& backends, void (*program)()) {
    Options options;
    const ParseOutcome parsed = ParseOptions(argc, argv, options, backends.Built());
    if (parsed.Status == ParseStatus::Help) {
        // The text must arrive: a help that could not be written is no success.
        errno = 0;
        if (std::fputs(parsed.Text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            ReportHostError(std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO));
            return HostErrorExitCode;
        }
        return 0;
    }
    if (parsed.Status == ParseStatus::Usage) {
        std::fprintf(stderr, "%s\n", parsed.Text.c_str());
        return UsageExitCode;
    }
    try {
        return RunProgram(options, backends, program);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", HostErrorLine(error.what()).c_str());
        return HostErrorExitCode;
    }
}
