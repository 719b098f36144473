// What every recorder shares: the screen is captured at the checkpoints, at
// most one picture per hundredth of a second, and only when it changed.
#pragma once

#include <cstdint>
#include <memory>

#include "host/record/recorder.h"
#include "host/screen/picture.h"
#include "host/screen/screen_state.h"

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

    // The latest screen seen (in the hundredth still open, or the one
    // committed last), and the last one committed. Text is recorded without
    // its cursor, from the fixed text colours.
    ScreenWatch Latest_{{.TextPalette = false, .Cursor = false}};
    std::unique_ptr<ScreenState> Committed_ = std::make_unique<ScreenState>();
    Picture PendingPicture_;     // Pending_ as a picture, made when it was taken
    bool HasCommitted_ = false;
    bool HasPending_ = false;
    uint64_t PendingSpan_ = 0;   // the hundredth Pending_ belongs to
    bool Finished_ = false;
};
