// What the parts of the model PC share among themselves and nobody else
// needs: the settings of the last power-on, the attached host, the one
// checkpoint path, and each part's reset.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace pc::machine {

extern Settings Config;  // as given to the last PowerOn
extern Host* Attached;   // never null: a do-nothing host when none is attached

// Every checkpoint of every kind goes through here, so that the host and
// the frame log see exactly the same points.
void Pass(Checkpoint kind);
// Called by every handler that an exception from a checkpoint's host can
// reach, first thing (halted: it is a ProgramEnd): if it left the host's
// turn at a checkpoint, that checkpoint's moment ends, and a halt is noted
// as the host's end of the run at that checkpoint. Otherwise nothing.
void LeftHostTurn(bool halted);

// What the PC receives (platform/inputs.cpp): noted as it comes, and while
// a replay lasts, taken from Config.Replay instead.
// Whether this checkpoint is a look: the screen touched since the last one.
bool LooksAtScreen();
// The replay's time of the next look, or of the program's end; false (and
// the replay stopped) when it has none.
bool GivenLookMs(uint64_t& ms);
bool GivenEndMs(uint64_t& ms);
void NoteLookMs(uint64_t ms);
void NoteEndMs(uint64_t ms);
// The replay's next clock reading, false when it has none; used up by UseGivenReading.
bool NextGivenReading(ClockReading& reading);
void UseGivenReading();
void NoteReading(const ClockReading& reading);
// The replay's next key if the key check numbered check saw it: as it
// looked, or (waiting) in a key read's wait after its checkpoint.
bool GivenKey(uint64_t check, bool waiting, Keystroke& key);
void NoteKey(uint64_t check, bool waited, Keystroke key);
// Whether the replayed run's console line (from 1) failed; noting a failure.
bool GivenLineFails(uint64_t line);
void NoteFailedLine(uint64_t line);
// The replay had nothing to give where the run it replays had something.
void ReplayRanOut();
// The end of the run: by the program itself, or by the host (AskHost).
void NoteProgramEnd();
void NoteHostEnd(bool atCheckpoint);
// The host ended the run at a checkpoint: its time is the end's time too.
bool HostEndedInCheckpoint();
// After the host's turn at a checkpoint: a replayed run the host ended
// there ends here too (pc::Halt).
void EndReplayedRunHere();

// Calls the host; a halt the host throws from there (the window closed, a
// signal) is noted as the host's end of the run before it goes on up.
template <typename Call>
void AskHost(Call call) {
    try {
        call();
    } catch (const ProgramEnd&) {
        LeftHostTurn(true);
        NoteHostEnd(false);
        throw;
    }
}

// The moment of a checkpoint (platform/clock.cpp): the time is read once
// when it begins, and stands still until it ends.
void BeginCheckpoint(Checkpoint kind, bool look);
void EndCheckpoint();
// The replay stopped: the clock goes on live from the replay's last time.
void GoLiveFrom();

// Virtual time: moves the clock on to the given milliseconds since start
// (never back). Used by a key read that finds the buffer empty.
void AdvanceVirtualTimeTo(uint64_t msSinceStart);
// The replay stopped at ms: the scripted keys due by then were its to give.
void ScriptDoneUpTo(uint64_t ms);

// Each part back in its power-on state, in this order: the adapter first
// waits for the drawing handed over before, which may still be storing
// into the window and taking the picture's CRCs.
void ResetAdapter();
void ResetPictureCrcs();  // every ask taken or forgotten: none waits
void ResetConsole();
void ResetClock();
void ResetKeyboard();
void ResetFiles();
void ResetRunTime();
void ResetInputs();  // after ResetClock: notes its time of day

// The time of day at power-on, in milliseconds since midnight.
uint64_t StartOfDay();

}  // namespace pc::machine
