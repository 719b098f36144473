// The window's size and scaling arithmetic.
#include "host/window/layout.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int LogicalWidth = 320;
constexpr int AspectHeight = 240;  // 4:3
constexpr int SquareHeight = 200;  // square pixels

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

Extent LogicalExtent(bool noAspect) { return {LogicalWidth, noAspect ? SquareHeight : AspectHeight}; }

int ChooseScale(int requested, Extent usable, bool noAspect) {
    Extent logical = LogicalExtent(noAspect);
    const int fits = std::max(1, std::min(usable.W / logical.W, usable.H / logical.H));
    if (requested <= 0) return fits;
    if (usable.W <= 0 || usable.H <= 0) return requested;  // the desktop's size is unknown
    return std::min(requested, fits);
}

Extent WindowExtent(int scale, bool noAspect) {
    Extent logical = LogicalExtent(noAspect);
    return {logical.W * scale, logical.H * scale};
}

Placement PicturePlacement(Extent output, bool noAspect) {
    if (output.W <= 0 || output.H <= 0) return {};
    Extent logical = LogicalExtent(noAspect);
    Placement p;
    // 64-bit products: outputs of any size compare exactly.
    if (int64_t(output.W) * logical.H >= int64_t(output.H) * logical.W) {
        p.H = output.H;  // bars left and right
        p.W = int((int64_t(output.H) * logical.W + logical.H / 2) / logical.H);
    } else {
        p.W = output.W;  // bars above and below
        p.H = int((int64_t(output.W) * logical.H + logical.W / 2) / logical.W);
    }
    p.W = std::max(1, std::min(p.W, output.W));
    p.H = std::max(1, std::min(p.H, output.H));
    p.X = (output.W - p.W) / 2;
    p.Y = (output.H - p.H) / 2;
    return p;
}

Extent UpscaledExtent(Extent source, Extent target, int maxFactor) {
    maxFactor = std::max(1, maxFactor);
    int fx = std::clamp(CeilDiv(std::max(target.W, 1), source.W), 1, maxFactor);
    int fy = std::clamp(CeilDiv(std::max(target.H, 1), source.H), 1, maxFactor);
    return {source.W * fx, source.H * fy};
}
