// Power-on of the model PC and the host it is shown on: every part to its
// start state, and the single path by which checkpoints reach the host.
#include <chrono>
#include <thread>

#include "platform/machine.h"

namespace pc {

Counters Stats;  // read by the host for the timedemo line

namespace {

// Stands in when no host is attached, so callers never test for one.
class NullHost final : public Host {
public:
    void OnCheckpoint(Checkpoint) override {}
    // Nothing can arrive, but a key read in real time must not spin a core.
    void WaitForInput(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

NullHost TheNullHost;  // the host of a PC nobody is watching

}  // namespace

void Host::Pause(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

namespace machine {

Settings Config;                // the settings of the last power-on
Host* Attached = &TheNullHost;  // who is shown the checkpoints

namespace {

// The host has its turn at a checkpoint: from its call to its return, or to
// the catch of whatever it throws (LeftHostTurn).
bool InHostTurn = false;

}  // namespace

// The checkpoint's moment ends however the host leaves it, and a halt it
// throws there is the host's end of the run. Where it throws, both are
// done by whoever catches the exception (LeftHostTurn): so no handler
// stands around the call, which a WebAssembly build would otherwise make
// through its page's script, at every clock reading.
void Pass(Checkpoint kind) {
    ++Stats.Checkpoints;
    Drawing.ShowJobs();  // a picture is complete here
    BeginCheckpoint(kind, LooksAtScreen());
    InHostTurn = true;
    Attached->OnCheckpoint(kind);
    EndReplayedRunHere();
    InHostTurn = false;
    EndCheckpoint();
}

void LeftHostTurn(bool halted) {
    if (!InHostTurn) return;
    InHostTurn = false;
    if (halted) NoteHostEnd(true);
    EndCheckpoint();
}

}  // namespace machine

void PowerOn(const Settings& settings) {
    machine::Config = settings;
    machine::Attached = &TheNullHost;
    if (settings.Replay != nullptr) {
        // The replayed run's time, whatever the host would choose.
        machine::Config.VirtualTime = settings.Replay->VirtualTime;
        machine::Config.Clock = settings.Replay->Clock;
    }
    Stats = {};
    machine::LeftHostTurn(false);
    machine::ResetAdapter();
    machine::ResetPictureCrcs();
    machine::ResetConsole();
    machine::ResetClock();
    machine::ResetKeyboard();
    machine::ResetFiles();
    machine::ResetRunTime();
    machine::ResetInputs();
}

void AttachHost(Host* host) { machine::Attached = host ? host : &TheNullHost; }

void CountRender() { ++Stats.Renders; }

}  // namespace pc
