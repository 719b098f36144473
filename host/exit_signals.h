// The signals that end a run as closing the window does: SIGINT, SIGTERM and
// SIGHUP. Their handlers only take note; the host ends the program at its
// next checkpoint, so that the exit procedures run, the recording is
// finished and the frame log is complete, and the exit code is 128 + the
// signal's number.
#pragma once

// Installs the handlers. A signal that was ignored when the program started
// (nohup) stays ignored.
void CatchEndingSignals();
// Puts back what was there before CatchEndingSignals.
void ReleaseEndingSignals();

// The signal that came and has not been acted on yet, or 0; taking it marks
// it acted on. A second signal that comes after that ends the program at
// once, as it would have without these handlers (the terminal is given back
// first by the hook below).
int TakeEndingSignal();
// The first signal that came during the run, or 0.
int EndingSignal();

// Async-signal-safe: what must happen before the program dies of a second
// signal (the terminal display gives the terminal back). nullptr: none.
void SetLastResort(void (*restore)());
