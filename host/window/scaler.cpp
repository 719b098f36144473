// Sharp scaling of the PC's picture into the window's pixels.
#include "host/window/scaler.h"

#include <algorithm>
#include <cstring>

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

void SharpScaler::Plan(Extent source, Extent target) {
    Source_ = source;
    Target_ = target;
    const Extent upscaled = UpscaledExtent(source, target, MaxWholeFactor);
    PlanTaps(source.W, target.W, upscaled.W / source.W, Columns_);
    PlanTaps(source.H, target.H, upscaled.H / source.H, Rows_);
    Across_.assign(size_t(source.H) * size_t(target.W), 0);
}

void SharpScaler::Draw(const uint8_t* pixels, const uint32_t* palette, uint8_t* out, size_t pitchBytes) {
    const size_t width = size_t(Target_.W);
    const uint16_t* first = Columns_.First.data();
    const uint16_t* second = Columns_.Second.data();
    const uint16_t* weight = Columns_.Weight.data();
    // Across: each source row once; most target pixels copy one source pixel.
    for (int y = 0; y < Source_.H; ++y) {
        const uint8_t* in = pixels + size_t(y) * size_t(Source_.W);
        uint32_t* row = Across_.data() + size_t(y) * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t a = palette[in[first[x]]];
            row[x] = weight[x] == 0 ? a : BlendPixels(a, palette[in[second[x]]], weight[x]);
        }
    }
    // Down: whole rows copied, and blended only where two source rows meet.
    for (int y = 0; y < Target_.H; ++y) {
        uint32_t* to = reinterpret_cast<uint32_t*>(out + size_t(y) * pitchBytes);
        const uint32_t* a = Across_.data() + size_t(Rows_.First[size_t(y)]) * width;
        const uint32_t w = Rows_.Weight[size_t(y)];
        if (w == 0) {
            std::memcpy(to, a, width * sizeof(uint32_t));
            continue;
        }
        const uint32_t* b = Across_.data() + size_t(Rows_.Second[size_t(y)]) * width;
        for (size_t x = 0; x < width; ++x) to[x] = BlendPixels(a[x], b[x], w);
    }
}
