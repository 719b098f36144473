// The shortcuts' kernels of the engine's table (engine/kernels.h): the same
// passes, storing the very same bits, each distinct vertex computed once and
// the runs in double precision, four lanes at once where AVX2 allows.
#pragma once

#include <array>

#include "engine/fast/shared_slots.h"
#include "engine/kernels.h"

// The shortcuts' table: with vectors the four-lane runs of this build's
// vector instructions where it has them (engine/fast/avx2.h on x86-64,
// engine/fast/simd128.h in WebAssembly), else the double-precision forms
// one slot at a time.
const EngineKernels& ShortcutKernels(bool vectors);
// The name of ShortcutKernels(true) where it is a table of its own ("avx2",
// "simd128"): null where the build has no four-lane runs.
const char* VectorKernelsBuilt();

// What the shortcuts keep within and between passes: the packed values of
// the shared passes (each distinct slot once, in the order of the plan).
// Within TurnAbout the polar form stays here, packed, from the preparation
// through the turn of the angles to the turn itself, with the plan it was
// made by.
struct ShortcutSlots {
    std::array<float, SharedRoom> U, V;           // plane points, then turned points
    std::array<float, SharedRoom> Radius, Angle;  // their polar form
    std::array<float, SharedRoom> X, Y, Z;        // the vertices of a projection
    std::array<int16_t, SharedRoom> PX, PY;       // their projections
    std::array<float, SharedRoom> Depth;          // and the depths taken
    SharedPlan Plan;                              // the plan of the polar form kept

    bool operator==(const ShortcutSlots&) const = default;
};
extern ShortcutSlots Packed;

// Packed and Shared all zero, as loaded: a run powered on again finds
// nothing of the run before (which every pass would check by its bits and
// put aside anyway).
void ClearShortcutSlots();
