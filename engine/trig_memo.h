// Sines, cosines and arc tangents remembered by their exact arguments. A
// mesh stores each corner that neighbouring quads share once per quad, so a
// rotation pass meets most angles three or four times; a small table of the
// last results spares the repeated work and gives the very same bits.
#pragma once

#include "platform/arith.h"

// A sine and a cosine of one angle.
struct SinCos {
    Real Sin, Cos;
};

// sin and cos of the angle, in extended precision; no engine field.
SinCos SinCosOf(float angle);
// The arc tangent of dv / du, the quotient formed in extended precision; no engine field.
Real ArcTanOf(float dv, float du);
