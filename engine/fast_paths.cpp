// The shortcuts and their proofs. Notation: u = 2^-53, the unit roundoff of
// double; w = 2^-64, that of the extended type. All inputs are floats,
// exactly representable in both types, so converting them costs nothing.
// Every single operation rounds its exact result by a relative u (double) or
// w (extended). A bound is twice the sum of the error terms of both paths,
// plus |approximation| * 2^-51 for the rounding of the interval's two ends
// (see SingleFloat); the factor 2 also absorbs second-order terms and the
// rounding made in computing the bound itself. Error figures of library
// functions: glibc documents its scalar double and its extended sin, cos
// and atan within 1 ulp, its vector (libmvec) ones within 4 ulp; the bounds
// below take 4 ulp for the scalar and extended functions and 16 ulp for the
// vector ones.
#include "engine/fast_paths.h"

#include "platform/arith.h"

#if NK3D_FAST_PATHS && defined(__x86_64__) && defined(NK3D_HAVE_LIBMVEC)
#define NK3D_AVX2_PATHS 1
#include <immintrin.h>
#else
#define NK3D_AVX2_PATHS 0
#endif

FastPathCount FastPathCounts[static_cast<int>(FastPath::Count)];

const char* FastPathName(FastPath path) {
    switch (path) {
    case FastPath::Difference: return "difference";
    case FastPath::Sum: return "sum";
    case FastPath::Radius: return "radius";
    case FastPath::ArcTan: return "arc tangent";
    case FastPath::Turn: return "turn";
    case FastPath::Factor: return "factor";
    case FastPath::Projection: return "projection";
    case FastPath::Count: break;
    }
    return "?";
}

void ResetFastPathCounts() {
    for (FastPathCount& c : FastPathCounts) c = {};
}

namespace {

[[maybe_unused]] FastPathCount& Count(FastPath path) { return FastPathCounts[static_cast<int>(path)]; }

// The extended expressions themselves.
float ExactDifference(float a, float b) { return StoreFloat(static_cast<Real>(a) - b); }
float ExactSum(float a, float b) { return StoreFloat(static_cast<Real>(a) + b); }
float ExactRadius(float pu, float pv, float u, float v) {
    const Real du = static_cast<Real>(pu) - u;
    const Real dv = static_cast<Real>(pv) - v;
    return StoreFloat(std::sqrt(du * du + dv * dv));
}
float ExactArcTan(float dv, float du) { return StoreFloat(std::atan(static_cast<Real>(dv) / du)); }
float ExactTurnU(float angle, float radius, float pu) {
    return StoreFloat(std::cos(static_cast<Real>(angle)) * static_cast<Real>(radius) + pu);
}
float ExactTurnV(float angle, float radius, float pv) {
    return StoreFloat(std::sin(static_cast<Real>(angle)) * static_cast<Real>(radius) + pv);
}
float ExactFactor(int16_t view, float z) {
    const Real v = view;
    return StoreFloat((v + z) / v);
}
int64_t ExactProjection(float centre, float d, float factor) {
    return RoundToInt64(static_cast<Real>(centre) - d / static_cast<Real>(factor));
}

}  // namespace

#if NK3D_FAST_PATHS

namespace {

// Turn: y = fl(fl(c * r) + p) with c the double cosine (or sine). |c| <= 1,
// so one ulp of c is at most 2^-52 and 16 ulp at most 2^-48: |r| 2^-48 from
// c, |r| u from the product, |y| u from the sum. The extended path: 4 ulp of
// cosl, |r| 2^-61, and |r| w + |y| w. Twice the sum is below
// |r| 2^-46.9 + |y| 2^-51.9; with |y| 2^-51 for the ends, (|r| + |y|) 2^-46
// covers it. The same bound serves the scalar functions (4 ulp) with room.
double TurnBound(double r, double y) { return (std::fabs(r) + std::fabs(y)) * 0x1p-46; }

float TurnLane(double trig, float radius, float p, float (*exact)(float, float, float), float angle) {
    const double y = trig * radius + p;
    float out;
    if (SingleFloat(y, TurnBound(radius, y), out)) return out;
    ++Count(FastPath::Turn).Fallbacks;
    return exact(angle, radius, p);
}

}  // namespace

// Difference and sum of two floats: one rounding each, |d| u in double and
// |d| w in extended; twice that plus |d| 2^-51 is below |d| 2^-50.
float StoredDifference(float a, float b) {
    ++Count(FastPath::Difference).Tried;
    const double d = static_cast<double>(a) - b;
    float out;
    if (SingleFloat(d, std::fabs(d) * 0x1p-50, out)) return out;
    ++Count(FastPath::Difference).Fallbacks;
    return ExactDifference(a, b);
}

float StoredSum(float a, float b) {
    ++Count(FastPath::Sum).Tried;
    const double s = static_cast<double>(a) + b;
    float out;
    if (SingleFloat(s, std::fabs(s) * 0x1p-50, out)) return out;
    ++Count(FastPath::Sum).Fallbacks;
    return ExactSum(a, b);
}

// Radius: du and dv rounded once (relative u), squared (their squares carry
// 2u + u), summed as two terms of one sign (the relative error stays within
// 4u), the square root halves that and rounds once more: 3u relative in
// double, 3w in extended. Float squares neither overflow nor underflow in
// either type. Twice 3.01 (u + w) plus 2^-51 is below 2^-49.
float StoredRadius(float pu, float pv, float u, float v) {
    ++Count(FastPath::Radius).Tried;
    const double du = static_cast<double>(pu) - u;
    const double dv = static_cast<double>(pv) - v;
    const double r = std::sqrt(du * du + dv * dv);
    float out;
    if (SingleFloat(r, r * 0x1p-49, out)) return out;
    ++Count(FastPath::Radius).Fallbacks;
    return ExactRadius(pu, pv, u, v);
}

// Arc tangent of q = dv / du: the quotient's rounding q(1 + d), |d| <= u,
// moves the arc tangent by |q d| / (1 + xi^2) for some xi between q and its
// rounding, at most u (1 + 2u) |q| / (1 + q^2), and q / (1 + q^2) <= atan q
// for q >= 0 (the difference starts at 0 and grows): a relative u. Then the
// function's own error: 16 ulp, at most 2^-48 relative. The extended path
// adds w and 4 ulp of atanl (2^-61). Twice the sum plus 2^-51 is below
// 2^-46 relative to the approximation.
double ArcTanBound(double a) { return std::fabs(a) * 0x1p-46; }

float StoredArcTan(float dv, float du) {
    ++Count(FastPath::ArcTan).Tried;
    const double a = std::atan(static_cast<double>(dv) / du);
    float out;
    if (SingleFloat(a, ArcTanBound(a), out)) return out;
    ++Count(FastPath::ArcTan).Fallbacks;
    return ExactArcTan(dv, du);
}

void StoredTurn(float angle, float radius, float pu, float pv, float& u, float& v) {
    Count(FastPath::Turn).Tried += 2;
    double s, c;
    ::sincos(angle, &s, &c);
    u = TurnLane(c, radius, pu, ExactTurnU, angle);
    v = TurnLane(s, radius, pv, ExactTurnV, angle);
}

// Factor: view + z rounded once, the quotient once: 2u relative in double,
// 2w in extended; twice that plus 2^-51 is below 2^-50.
float StoredFactor(int16_t view, float z) {
    ++Count(FastPath::Factor).Tried;
    const double v = view;
    const double f = (v + z) / v;
    float out;
    if (SingleFloat(f, std::fabs(f) * 0x1p-50, out)) return out;
    ++Count(FastPath::Factor).Fallbacks;
    return ExactFactor(view, z);
}

// Projection: the quotient q = d / f rounded (|q| u), the difference
// t = c - q rounded (|t| u): |q| u + |t| u in double, |q| w + |t| w in
// extended. Twice that plus |t| 2^-51 is below (|q| + |t|) 2^-50.
int64_t RoundedProjection(float centre, float d, float factor) {
    ++Count(FastPath::Projection).Tried;
    const double q = static_cast<double>(d) / factor;
    const double t = centre - q;
    int64_t out;
    if (SingleInt(t, (std::fabs(q) + std::fabs(t)) * 0x1p-50, out)) return out;
    ++Count(FastPath::Projection).Fallbacks;
    return ExactProjection(centre, d, factor);
}

#else

float StoredDifference(float a, float b) { return ExactDifference(a, b); }
float StoredSum(float a, float b) { return ExactSum(a, b); }
float StoredRadius(float pu, float pv, float u, float v) { return ExactRadius(pu, pv, u, v); }
float StoredArcTan(float dv, float du) { return ExactArcTan(dv, du); }
void StoredTurn(float angle, float radius, float pu, float pv, float& u, float& v) {
    u = ExactTurnU(angle, radius, pu);
    v = ExactTurnV(angle, radius, pv);
}
float StoredFactor(int16_t view, float z) { return ExactFactor(view, z); }
int64_t RoundedProjection(float centre, float d, float factor) {
    return ExactProjection(centre, d, factor);
}

#endif

#if NK3D_AVX2_PATHS

extern "C" __m256d _ZGVdN4v_sin(__m256d);
extern "C" __m256d _ZGVdN4v_cos(__m256d);

namespace {

// Four lanes of TurnLane: the same expression and bound, libmvec's sine and
// cosine (16 ulp taken for their documented 4). A lane whose interval holds
// a rounding point is done again by the extended path.
__attribute__((target("avx2"))) void TurnQuadAvx2(const float* angle, const float* radius, float pu,
                                                  float pv, float* u, float* v) {
    const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(angle));
    const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(radius));
    const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
    const __m256d scale = _mm256_set1_pd(0x1p-46);
    const __m256d abs_r = _mm256_and_pd(r, abs_mask);
    const __m256d trig[2] = {_ZGVdN4v_cos(a), _ZGVdN4v_sin(a)};
    const float pivot[2] = {pu, pv};
    float* out[2] = {u, v};
    for (int k = 0; k < 2; ++k) {
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(trig[k], r), _mm256_set1_pd(pivot[k]));
        const __m256d bound = _mm256_mul_pd(_mm256_add_pd(abs_r, _mm256_and_pd(y, abs_mask)), scale);
        const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(y, bound));
        const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(y, bound));
        // Equal bits, and not infinite (infinity is the only value whose
        // exponent field is all ones and passes the bit test with itself;
        // a not-a-number passes it too, so both are refused by the exponent).
        const __m128i lo_bits = _mm_castps_si128(lo);
        const __m128i same = _mm_cmpeq_epi32(lo_bits, _mm_castps_si128(hi));
        const __m128i exp_field = _mm_and_si128(lo_bits, _mm_set1_epi32(0x7f800000));
        const __m128i finite = _mm_xor_si128(_mm_cmpeq_epi32(exp_field, _mm_set1_epi32(0x7f800000)),
                                             _mm_set1_epi32(-1));
        const int good = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(same, finite)));
        _mm_storeu_ps(out[k], lo);
        if (good != 0xF) {
            for (int lane = 0; lane < 4; ++lane) {
                if (good & (1 << lane)) continue;
                ++Count(FastPath::Turn).Fallbacks;
                out[k][lane] = k == 0 ? ExactTurnU(angle[lane], radius[lane], pu)
                                      : ExactTurnV(angle[lane], radius[lane], pv);
            }
        }
    }
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace

#endif

void StoredTurnQuad(const float* angle, const float* radius, float pu, float pv, float* u, float* v) {
#if NK3D_AVX2_PATHS
    if (HasAvx2) {
        Count(FastPath::Turn).Tried += 8;
        TurnQuadAvx2(angle, radius, pu, pv, u, v);
        return;
    }
#endif
    for (int k = 0; k < 4; ++k) StoredTurn(angle[k], radius[k], pu, pv, u[k], v[k]);
}
