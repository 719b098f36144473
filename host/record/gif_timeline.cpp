// The GIF's frame timing: short pictures give way, identical neighbours
// merge, and the total length is the run's.
#include "host/record/gif_timeline.h"

GifTimeline::GifTimeline(GifFrameSink& sink) : Sink_(sink) {}

int GifTimeline::FreeSlot() const {
    for (int slot = 0; slot < Slots; ++slot) {
        if (!Busy_[slot]) return slot;
    }
    return -1;  // never: at most Slots - 1 are held between calls
}

void GifTimeline::Release(int slot) { Busy_[slot] = false; }

void GifTimeline::Remove(int index) {
    for (int i = index; i + 1 < Count_; ++i) Entries_[i] = Entries_[i + 1];
    --Count_;
}

void GifTimeline::EmitFront(uint64_t end) {
    const Entry front = Entries_[0];
    Remove(0);
    Sink_.EmitFrame(front.Slot, end - front.Start);
    Release(front.Slot);
}

void GifTimeline::Add(uint64_t start) {
    const int slot = FreeSlot();
    Busy_[slot] = true;
    if (Count_ == 0) {
        Entries_[Count_++] = {slot, 0};
        return;
    }
    const Entry shown = Entries_[Count_ - 1];
    if (start - shown.Start >= MinimumDelay) {
        Entries_[Count_++] = {slot, start};
    } else {
        // Shown too briefly: the new picture takes over from its start.
        Remove(Count_ - 1);
        Release(shown.Slot);
        if (Count_ > 0 && Sink_.SamePicture(Entries_[Count_ - 1].Slot, slot)) {
            Release(slot);  // the picture before comes back: it simply lasts longer
        } else {
            Entries_[Count_++] = {slot, shown.Start};
        }
    }
    // The oldest of four can no longer change.
    if (Count_ == Slots) EmitFront(Entries_[1].Start);
}

void GifTimeline::Finish(uint64_t end) {
    if (Count_ == 0) return;
    Entry& last = Entries_[Count_ - 1];
    if (end < last.Start) end = last.Start;
    const uint64_t shown = end - last.Start;
    if (shown < MinimumDelay && Count_ >= 2) {
        // The final picture must be seen: the picture before lends it time,
        // or gives way to it entirely when it would itself become too short.
        const Entry before = Entries_[Count_ - 2];
        const uint64_t need = MinimumDelay - shown;
        if (last.Start - before.Start >= MinimumDelay + need) {
            last.Start -= need;
        } else {
            last.Start = before.Start;
            Remove(Count_ - 2);
            Release(before.Slot);
            if (Count_ >= 2 && Sink_.SamePicture(Entries_[Count_ - 2].Slot, Entries_[Count_ - 1].Slot)) {
                Release(Entries_[Count_ - 1].Slot);
                Remove(Count_ - 1);
            }
        }
    }
    while (Count_ > 1) EmitFront(Entries_[1].Start);
    // A run shorter than the minimum still shows its one picture for it.
    const uint64_t length = end - Entries_[0].Start;
    const Entry final = Entries_[0];
    Remove(0);
    Sink_.EmitFrame(final.Slot, length < MinimumDelay ? MinimumDelay : length);
    Release(final.Slot);
}
