// The window's arithmetic: how large the window is, where the picture sits
// in it, and the whole-number upscale that keeps its pixels sharp and even.
#pragma once

struct Extent {
    int W = 0, H = 0;
    bool operator==(const Extent&) const = default;
};

struct Placement {
    int X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const Placement&) const = default;
};

// The picture's shape: 320 x 240, mode 13h as a 4:3 screen showed it, or
// 320 x 200 with square pixels.
Extent LogicalExtent(bool noAspect);

// The window for a whole scale: the one requested, but never larger than
// the largest that fits the usable desktop area (unless that area is
// unknown, 0 x 0); scale 0 takes the largest that fits (never below 1).
int ChooseScale(int requested, Extent usable, bool noAspect);
Extent WindowExtent(int scale, bool noAspect);

// The largest rectangle of the logical shape in an output of the given
// pixels, centred, with black bars on the two other sides.
Placement PicturePlacement(Extent output, bool noAspect);

// The intermediate picture: the source scaled by whole factors in each
// direction, the smallest at least as large as the target (so that the last,
// smoothed step only ever shrinks a little), each factor at most maxFactor.
Extent UpscaledExtent(Extent source, Extent target, int maxFactor);
