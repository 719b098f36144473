// The geometry of the sharp scaling the window and the video recorder
// share: the PC's picture enlarged by whole factors with hard pixel edges,
// then smoothed only over the last fractional step to the exact size.
#pragma once

#include <cstdint>
#include <vector>

// For each pixel along one direction of the target: the two source pixels it
// lies between and the weight of the second, in 256ths (0: the first alone).
struct ScaleTaps {
    std::vector<uint16_t> First, Second;
    std::vector<uint16_t> Weight;
};

// The taps from source pixels to target pixels through the whole-number
// upscale by factor (the intermediate is source * factor pixels long).
void PlanTaps(int source, int target, int factor, ScaleTaps& taps);

// Largest whole factor considered; beyond it the smoothing covers the rest.
inline constexpr int MaxWholeFactor = 64;

// The whole factor along one direction: the smallest that makes the
// intermediate at least as long as the target, within 1 to maxFactor.
int WholeFactor(int source, int target, int maxFactor);
