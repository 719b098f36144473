// Drawing calls handed to the PC's drawing thread where it has one
// (pc::DrawAside): a call's arguments as a plain record, and the procedure
// that draws them into the window, the same either way.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/pc.h"

// True when the call was handed over; false where the caller draws now.
template <typename Args, void (*Draw)(uint8_t* window, const Args& args)>
bool HandedAside(uint16_t segment, const Args& args) {
    static_assert(std::is_trivially_copyable_v<Args> && sizeof(Args) <= pc::WindowJobBytes);
    if (!pc::DrawingAside) return false;
    return pc::DrawAside(
        segment,
        [](uint8_t* window, const void* bytes) {
            Args copy;
            std::memcpy(&copy, bytes, sizeof copy);
            Draw(window, copy);
        },
        &args, sizeof args);
}

// The call drawn: handed over where there is a drawing thread, else drawn
// now into the window at segment (none before InitVga: nothing is drawn).
template <typename Args, void (*Draw)(uint8_t* window, const Args& args)>
void DrawOrHandOver(uint16_t segment, const Args& args) {
    if (HandedAside<Args, Draw>(segment, args)) return;
    if (uint8_t* window = pc::SegmentMemory(segment)) Draw(window, args);
}
