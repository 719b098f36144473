// Sine, cosine and arc tangent of the software 80-bit type, as the PC's
// maths library gives them: computed with some 120 bits and rounded once,
// so that each is the 80-bit value nearest the true result.
#pragma once

#include "platform/extended.h"

namespace fpu {

// sin x and cos x for any finite x (reduced exactly, however large);
// infinities give the indefinite NaN.
Extended Sine(Extended x);
Extended Cosine(Extended x);
// Both at once (Sine and Cosine are its halves).
void SineCosine(Extended x, Extended& sine, Extended& cosine);
// The arc tangent, in -pi/2 to pi/2.
Extended ArcTangent(Extended x);

}  // namespace fpu
