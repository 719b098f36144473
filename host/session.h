// The host the program runs with: at every checkpoint it logs the frame,
// feeds the recorder and shows the screen; and the whole run from options
// to exit code.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/display.h"
#include "host/frame_log.h"
#include "host/options.h"
#include "host/player.h"
#include "host/recording.h"
#include "host/recording_name.h"
#include "platform/host.h"

// The backends the program was built with, as main.cpp puts them together:
// a display or a recorder left out of the build is null here.
struct Backends {
    DisplayBackend Window, Terminal;
    std::unique_ptr<Recorder> (*OpenRecorder)(const std::string& path, RecordingKind kind) = nullptr;
    // Makes ready the backends a run will use before it touches any output
    // (loads their modules); a HostError when one cannot be had. Null: all
    // are ready.
    void (*Prepare)(bool window, bool terminal, bool record) = nullptr;

    BuiltIn Built() const { return {Window.Open != nullptr, Terminal.Open != nullptr, OpenRecorder != nullptr}; }
};

// What the automatic display choice looks at; each is asked only when the
// choice gets that far, and a null one (not built) never.
struct DisplayProbes {
    bool (*Graphical)();  // a window can be opened
    bool (*Terminal)();   // stdin and stdout are a terminal that can be drawn on
};

// The display the options ask for: --timedemo has none; otherwise the one
// named, or window, else terminal, else none.
DisplayKind ChooseDisplay(const Options& options, const DisplayProbes& probes);

// Virtual time with --virtual-time, --timedemo or no display.
bool UsesVirtualTime(const Options& options, DisplayKind display);

class Session final : public pc::Host, public PlayerStage {
public:
    // display and recorder may be null: nothing is shown, nothing recorded.
    // consoleToStdout: console lines are also written to standard output
    // (no display, no timedemo).
    Session(std::unique_ptr<Display> display, std::unique_ptr<Recorder> recorder, FrameLog& log, bool consoleToStdout);

    void OnCheckpoint(pc::Checkpoint kind) override;
    bool OnConsoleLine(std::string_view line) override;
    bool TakeHostKey(pc::Keystroke key) override;
    void WaitForInput(uint32_t milliseconds) override;
    void Pause(uint32_t milliseconds) override { Display_->Pause(milliseconds); }

    // What a person at a terminal is told about the recording at path:
    // progress, rewritten in place on standard error while it records (with
    // no display), and a last "saved" line once it is complete.
    void TellAboutRecording(const std::string& path, bool progress, bool saved);

    // The display shows the line a run-time error left, for a moment.
    void ShowEndMessage(const std::string& line);

    // The player, with a display that offers it; and how a recording started
    // from the window is opened (null: none can be).
    void UsePlayer(Player* player);
    void UseRecorderOpener(std::unique_ptr<Recorder> (*open)(const std::string& path, RecordingKind kind)) {
        OpenRecorder_ = open;
    }
    // PlayerStage.
    void Idle(uint32_t milliseconds) override;
    void Hold(uint32_t milliseconds) override;
    std::string ToggleRecording() override;
    bool Recording() const override { return Records_; }
    bool CanRewind(std::string& why) const override;

    // A failure during the run (the recording could not be written, the
    // display failed): its reason, empty when none. The program was ended
    // with a halt when it happened.
    const std::string& Failure() const { return Failure_; }
    // The recording's own failure, if it had one: what a signal's end
    // still says, since that recording is lost.
    const std::string& RecordingFailure() const { return RecordingFailure_; }

private:
    // Presents when the rate allows (presented says whether it did); false
    // with the reason when the display failed.
    bool PresentIfDue(bool& presented, std::string& why);
    // Runs step(why); when it returns false the failed part (the display or
    // the recorder) is replaced by one that does nothing, the reason kept
    // and, with endProgram, the program ended.
    template <typename Part, typename Step>
    void Guard(std::unique_ptr<Part>& part, bool endProgram, Step step);
    // A SIGINT, SIGTERM or SIGHUP came: the program ends (pc::Halt).
    void EndIfSignalled();
    // The checkpoint after the program: the log flushed, the recording and
    // the display finished.
    [[gnu::noinline]] void EndAtCheckpoint(uint64_t ms);
    // A checkpoint with a display or a recorder: the player's turn, the
    // recorder's frame, the picture presented when due.
    [[gnu::noinline]] void ShowAtCheckpoint(pc::Checkpoint kind, uint64_t ms);
    void ShowProgress(uint64_t ms);
    // The time a recording is given: the player's, which goes on across
    // seeks, from the start of a recording begun from the window.
    uint64_t RecordingTime(uint64_t ms);
    void ShowSaved(uint64_t ms);

    bool Shows_;    // a display was opened and has not failed
    bool Records_;  // a recorder was opened and has not failed
    std::unique_ptr<Display> Display_;
    std::unique_ptr<Recorder> Recorder_;
    FrameLog& Log_;
    bool ConsoleToStdout_;
    std::chrono::steady_clock::time_point LastPresent_{};  // the rate limit of Present
    std::string Failure_, RecordingFailure_;
    bool QuietEnd_ = false;  // the frame log's reader went away: the program was ended
    std::string RecordPath_;
    std::string RecordShown_;  // RecordPath_ as a terminal may be shown it
    bool ShowsProgress_ = false, ShowsSaved_ = false, ProgressShown_ = false;
    Player* Player_ = nullptr;
    std::unique_ptr<Recorder> (*OpenRecorder_)(const std::string& path, RecordingKind kind) = nullptr;
    uint64_t RecordFrom_ = 0;       // a recording started from the window: its time 0 on the recording's clock
    bool WindowRecording_ = false;  // the recording is the window's, not --record's
    std::chrono::steady_clock::time_point LastProgress_{};
};

// The whole run: the options (already checked) to an exit code. Refuses an
// output that is one of the program's own files (one line, 64), makes the
// backends ready, powers on the PC, opens the frame log, the recorder and
// the display (a HostError there: one line on stderr, 70, before anything
// plays), runs program and gives everything back on every way out.
int RunProgram(const Options& options, const Backends& backends, void (*program)());

// The program from its command line: the options read with the backends
// that were built (help printed, 0; a usage error, its line and 64), then
// RunProgram; a host error that escapes it is its one line and 70.
int PlayFromCommandLine(int argc, const char* const* argv, const Backends& backends, void (*program)());
