// Capturing the screen for the recorders: a memcmp against the last copy
// keeps the many checkpoints of a wait from copying or converting anything.
#include "host/record_capture.h"

#include <cstring>
#include <utility>

bool ScreenShows(const ScreenState& state) {
    const bool text = pc::Vga.Mode != pc::Mode13h;
    if (text != state.Text) return false;
    // The text screen is drawn from the fixed text colours: the DAC does not
    // change what it shows.
    if (text) return std::memcmp(state.Cells, pc::Console.Cells, sizeof state.Cells) == 0;
    return std::memcmp(state.Window, pc::Vga.Window, sizeof state.Window) == 0 &&
           std::memcmp(state.Dac, pc::Vga.Dac, sizeof state.Dac) == 0;
}

void TakeScreen(ScreenState& state) {
    state.Text = pc::Vga.Mode != pc::Mode13h;
    if (state.Text) {
        std::memcpy(state.Cells, pc::Console.Cells, sizeof state.Cells);
    } else {
        std::memcpy(state.Window, pc::Vga.Window, sizeof state.Window);
        std::memcpy(state.Dac, pc::Vga.Dac, sizeof state.Dac);
    }
}

bool SameScreen(const ScreenState& a, const ScreenState& b) {
    if (a.Text != b.Text) return false;
    if (a.Text) return std::memcmp(a.Cells, b.Cells, sizeof a.Cells) == 0;
    return std::memcmp(a.Window, b.Window, sizeof a.Window) == 0 && std::memcmp(a.Dac, b.Dac, sizeof a.Dac) == 0;
}

CapturingRecorder::CapturingRecorder()
    : Committed_(std::make_unique<ScreenState>()), Pending_(std::make_unique<ScreenState>()) {}

void CapturingRecorder::Checkpoint(uint64_t ms) {
    if (Finished_) return;
    const uint64_t span = ms / CaptureSpanMs;
    // A later hundredth has begun: the last picture of the one before is final.
    if (HasPending_ && span != PendingSpan_) CommitPending();
    const ScreenState* latest = HasPending_ ? Pending_.get() : HasCommitted_ ? Committed_.get() : nullptr;
    if (latest != nullptr && ScreenShows(*latest)) return;
    TakeScreen(*Pending_);
    CapturePicture(PendingPicture_);
    if (!HasPending_) {
        HasPending_ = true;
        PendingSpan_ = span;
    }
}

void CapturingRecorder::Finish(uint64_t ms) {
    if (Finished_) return;
    // The final picture is always captured, however short it was shown.
    Checkpoint(ms);
    if (HasPending_) CommitPending();
    Finished_ = true;
    Complete(ms);
}

void CapturingRecorder::CommitPending() {
    HasPending_ = false;
    // Back to the committed picture within one hundredth: nothing new was shown.
    if (HasCommitted_ && SameScreen(*Pending_, *Committed_)) return;
    const uint64_t ms = HasCommitted_ ? PendingSpan_ * CaptureSpanMs : 0;
    HasCommitted_ = true;
    std::swap(Committed_, Pending_);
    Capture(ms, PendingPicture_);
}
