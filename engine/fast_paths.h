// Shortcuts in double precision that store the very same bits as the
// extended-precision expressions they stand in for.
//
// Every value the engine keeps is finally a float or an integer. A shortcut
// computes an approximation in double together with a rigorous bound on its
// distance from the exact result of the extended expression (the documented
// error of the double function used, with a safety factor, plus every double
// rounding, plus the error of the extended path itself). When every value in
// [approximation - bound, approximation + bound] rounds to one float (or one
// integer), so does the extended result, and that is the value stored; only
// when the interval holds a rounding point does the extended path run. The
// result is the same by construction: rounding to nearest is monotone, so
// both ends rounding to the same value means everything between does.
//
// Each function below gives exactly what its extended expression gives; the
// build option NK3D_FAST_PATHS=OFF makes every one of them that expression
// alone.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#ifndef NK3D_FAST_PATHS
#define NK3D_FAST_PATHS 1
#endif

inline constexpr bool FastPathsOn = NK3D_FAST_PATHS != 0;

// Whether every value within bound of approx rounds to the same float; if so
// it is stored in out. The bound must also cover the rounding of the two
// ends themselves, at most |approx + bound| * 2^-53 each: every caller's
// bound carries |approx| * 2^-51 or more for it. Not a number, an infinite
// end or ends of different sign (-0 against +0) never pass.
inline bool SingleFloat(double approx, double bound, float& out) {
    const float lo = static_cast<float>(approx - bound);
    const float hi = static_cast<float>(approx + bound);
    if (std::bit_cast<uint32_t>(lo) != std::bit_cast<uint32_t>(hi) || std::isinf(lo)) return false;
    out = lo;
    return true;
}

// Nearest integer, halves to even, of |x| < 2^51: adding 1.5 * 2^52 leaves
// a sum whose unit in the last place is 1, so the addition itself rounds to
// an integer in the current mode (nearest, halves to even; the added
// constant is even, so the parity rule carries over), and the subtraction is
// exact.
inline double NearestEvenDouble(double x) {
    constexpr double shift = 0x1.8p52;
    return (x + shift) - shift;
}

// Whether every value within bound of approx rounds (halves to even) to the
// same integer below 2^31 in size; if so it is stored in out. The ends'
// own rounding is covered as for SingleFloat.
inline bool SingleInt(double approx, double bound, int64_t& out) {
    const double lo = approx - bound, hi = approx + bound;
    if (!(lo > -0x1p31 && hi < 0x1p31)) return false;  // not a number fails too
    const double a = NearestEvenDouble(lo), b = NearestEvenDouble(hi);
    if (a != b) return false;
    out = static_cast<int64_t>(a);
    return true;
}

// How often each shortcut was tried and how often its interval held a
// rounding point and the extended path decided. Read by benchmarks and
// tests; the program never prints them.
enum class FastPath : uint8_t { Difference, Sum, Radius, ArcTan, Turn, Factor, Projection, Count };
struct FastPathCount {
    uint64_t Tried;
    uint64_t Fallbacks;
};
extern FastPathCount FastPathCounts[static_cast<int>(FastPath::Count)];
const char* FastPathName(FastPath path);
void ResetFastPathCounts();

// fl32(a - b), the difference formed in extended precision.
float StoredDifference(float a, float b);
// fl32(a + b), the sum formed in extended precision.
float StoredSum(float a, float b);
// fl32(sqrt(du^2 + dv^2)) with du = pu - u and dv = pv - v, all in extended precision.
float StoredRadius(float pu, float pv, float u, float v);
// fl32(atan(dv / du)), quotient and arc tangent in extended precision.
float StoredArcTan(float dv, float du);
// The turned plane point: fl32(cos(angle) * radius + pu) and
// fl32(sin(angle) * radius + pv), each an extended expression.
void StoredTurn(float angle, float radius, float pu, float pv, float& u, float& v);
// fl32((view + z) / view) in extended precision.
float StoredFactor(int16_t view, float z);
// RoundToInt64(centre - d / factor) in extended precision.
int64_t RoundedProjection(float centre, float d, float factor);

// StoredTurn for four consecutive slots: angle[k] and radius[k] give u[k]
// and v[k]. Four lanes at once where the processor has AVX2.
void StoredTurnQuad(const float* angle, const float* radius, float pu, float pv, float* u, float* v);
