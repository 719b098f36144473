// The taps of the sharp scaling.
#include "host/screen/scale_taps.h"

#include <algorithm>

void PlanTaps(int source, int target, int factor, ScaleTaps& taps) {
    taps.First.assign(size_t(target), 0);
    taps.Second.assign(size_t(target), 0);
    taps.Weight.assign(size_t(target), 0);
    const int64_t intermediate = int64_t(source) * factor;
    // Target pixel o's centre lies at u = (o + 1/2) * intermediate / target - 1/2
    // in the intermediate; with den = 2 * target, u = num / den.
    const int64_t den = 2 * int64_t(target);
    for (int o = 0; o < target; ++o) {
        const int64_t num = (2 * int64_t(o) + 1) * intermediate - target;
        int64_t whole = num >= 0 ? num / den : -((-num + den - 1) / den);  // floor
        int64_t weight = ((num - whole * den) * 256 + den / 2) / den;
        if (weight == 256) ++whole, weight = 0;
        // Clamped at the edges, as a texture sampled with clamp-to-edge.
        if (whole < 0) whole = 0, weight = 0;
        if (whole >= intermediate - 1) whole = intermediate - 1, weight = 0;
        const int64_t first = whole / factor;
        const int64_t second = std::min<int64_t>((whole + 1) / factor, source - 1);
        taps.First[size_t(o)] = uint16_t(first);
        taps.Second[size_t(o)] = uint16_t(second);
        // Inside one enlarged pixel both neighbours are the same source pixel.
        taps.Weight[size_t(o)] = first == second ? 0 : uint16_t(weight);
    }
}

int WholeFactor(int source, int target, int maxFactor) {
    const int wanted = (std::max(target, 1) + source - 1) / source;
    return std::clamp(wanted, 1, std::max(1, maxFactor));
}
