// The window's picture scaling, done on the CPU straight into the window's
// pixels: the PC's picture enlarged by whole factors with hard pixel edges,
// then smoothed only over the last fractional step to the exact size. This
// is the picture a GPU gives from a nearest-scaled intermediate texture drawn
// with linear filtering, without the intermediate and without a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/window/layout.h"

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

class SharpScaler {
public:
    // Prepares for a source picture and a target size; allocates, so it is
    // called only when either changes (a resize, a mode switch).
    void Plan(Extent source, Extent target);
    Extent Source() const { return Source_; }
    Extent Target() const { return Target_; }

    // Draws the picture (source.W x source.H palette indices) through the
    // palette (32-bit pixels with 8-bit channels, in any byte order) into
    // target.W x target.H pixels from out, rows pitchBytes apart.
    void Draw(const uint8_t* pixels, const uint32_t* palette, uint8_t* out, size_t pitchBytes);

private:
    Extent Source_{}, Target_{};
    ScaleTaps Columns_, Rows_;
    std::vector<uint32_t> Across_;  // every source row already scaled across: Source_.H x Target_.W
};

// The mix of two pixels, weight of b in 256ths, each 8-bit channel apart.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t evenBytes = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t oddBytes = ((((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    return evenBytes | oddBytes << 8;
}
