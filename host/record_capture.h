// What every recorder shares: the screen is captured at the checkpoints, at
// most one picture per hundredth of a second, and only when it changed.
#pragma once

#include <cstdint>
#include <memory>

#include "host/picture.h"
#include "host/recorder.h"
#include "platform/pc.h"

// The PC's screen as the recorders compare it, before any conversion.
struct ScreenState {
    bool Text = false;                                  // not mode 13h: the text screen is shown
    uint8_t Window[pc::VisibleBytes];                   // mode 13h
    uint8_t Cells[pc::TextRows][pc::TextColumns][2];    // text mode
    uint8_t Dac[256][3];
};

// True when the PC's screen shows exactly what state holds.
bool ScreenShows(const ScreenState& state);
// Copies what the PC's screen shows into state.
void TakeScreen(ScreenState& state);
bool SameScreen(const ScreenState& a, const ScreenState& b);

// A capture span: the time of a capture is the start of the hundredth it
// falls in, and within one hundredth the last picture wins.
inline constexpr uint64_t CaptureSpanMs = 10;

class CapturingRecorder : public Recorder {
public:
    CapturingRecorder();
    void Checkpoint(uint64_t ms) final;
    void Finish(uint64_t ms) final;

protected:
    // A captured picture, distinct from the one before, shown from ms on
    // (the first from 0). The recorder may swap picture's storage with its own.
    virtual void Capture(uint64_t ms, Picture& picture) = 0;
    // The program ended at ms after the last capture: complete the file.
    virtual void Complete(uint64_t ms) = 0;

private:
    void CommitPending();

    // Two screens, so that a capture is a pointer swap: the last one
    // committed, and the latest seen in the hundredth still open.
    std::unique_ptr<ScreenState> Committed_, Pending_;
    Picture PendingPicture_;     // Pending_ as a picture, made when it was taken
    bool HasCommitted_ = false;
    bool HasPending_ = false;
    uint64_t PendingSpan_ = 0;   // the hundredth Pending_ belongs to
    bool Finished_ = false;
};
