// Capturing the screen for the recorders: the screen watch keeps the many
// checkpoints of a wait from copying or converting anything.
#include "host/record/capture.h"

CapturingRecorder::CapturingRecorder() = default;

void CapturingRecorder::Checkpoint(uint64_t ms) {
    if (Finished_) return;
    const uint64_t span = ms / CaptureSpanMs;
    // A later hundredth has begun: the last picture of the one before is final.
    if (HasPending_ && span != PendingSpan_) CommitPending();
    if (!Latest_.Changed()) return;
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
    if (HasCommitted_ && SameScreen(Latest_.Seen(), *Committed_, Latest_.Aspects())) return;
    const uint64_t ms = HasCommitted_ ? PendingSpan_ * CaptureSpanMs : 0;
    HasCommitted_ = true;
    *Committed_ = Latest_.Seen();
    Capture(ms, PendingPicture_);
}
