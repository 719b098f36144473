// The engine's runs four lanes at a time: the double-precision shortcuts of
// engine/fast/double_forms.h with AVX2 and glibc's vector sine, cosine and
// arc tangent, each lane under the same bound as its scalar form.
#include "engine/fast/avx2.h"

#if NK3D_AVX2_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/arith.h"

// Every function that uses AVX2 says so; nothing else in the program does,
// so a processor without it never meets an instruction it lacks.
#define NK3D_AVX2 __attribute__((target("avx2")))

extern "C" NK3D_AVX2 __m256d _ZGVdN4v_sin(__m256d);
extern "C" NK3D_AVX2 __m256d _ZGVdN4v_cos(__m256d);
extern "C" NK3D_AVX2 __m256d _ZGVdN4v_atan(__m256d);

namespace {

// Four lanes of SingleFloat: the floats of the lower ends, and in good a bit
// for each lane whose two ends gave the same bits and no infinity or
// not-a-number (refused by their exponent field, all ones).
NK3D_AVX2 __m128 SingleFloat4(__m256d y, __m256d bound, int& good) {
    const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(y, bound));
    const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(y, bound));
    const __m128i lo_bits = _mm_castps_si128(lo);
    const __m128i same = _mm_cmpeq_epi32(lo_bits, _mm_castps_si128(hi));
    const __m128i exp_mask = _mm_set1_epi32(0x7f800000);
    const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(lo_bits, exp_mask), exp_mask);
    good = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(special, same)));
    return lo;
}

// Four lanes of SingleInt: the nearest integers (halves to even) of the
// lower ends, and in good a bit for each lane whose two ends round alike
// and lie within 2^31.
NK3D_AVX2 __m128i SingleInt4(__m256d t, __m256d bound, int& good) {
    const __m256d lo = _mm256_sub_pd(t, bound), hi = _mm256_add_pd(t, bound);
    const __m256d shift = _mm256_set1_pd(0x1.8p52);
    const __m256d nlo = _mm256_sub_pd(_mm256_add_pd(lo, shift), shift);
    const __m256d nhi = _mm256_sub_pd(_mm256_add_pd(hi, shift), shift);
    const __m256d limit = _mm256_set1_pd(0x1p31);
    const __m256d ok =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(nlo, nhi, _CMP_EQ_OQ),
                                    _mm256_cmp_pd(lo, _mm256_sub_pd(_mm256_setzero_pd(), limit), _CMP_GT_OQ)),
                      _mm256_cmp_pd(hi, limit, _CMP_LT_OQ));
    good = _mm256_movemask_pd(ok);
    // Integers below 2^31 in size: the conversion is exact.
    return _mm256_cvtpd_epi32(_mm256_blendv_pd(_mm256_setzero_pd(), nlo, ok));
}

NK3D_AVX2 __m256d Abs4(__m256d x) {
    return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll)));
}

// The lanes of four floats that are infinite or not a number (exponent
// field all ones).
NK3D_AVX2 int SpecialLanes(__m128 f) {
    const __m128i exp_mask = _mm_set1_epi32(0x7f800000);
    const __m128i bits = _mm_castps_si128(f);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, exp_mask), exp_mask)));
}

// The quadrant corrections of four lanes, stored in angle: base is the arc
// tangent A of each lane (0 where AbsDU is 0). Lanes whose C - A, C + A or
// 2 pi - A does not lie in one float take the extended path. Returns how
// many lanes took one of those three. The corrections and their bound are
// CorrectedAngle's (double_forms.h).
NK3D_AVX2 int QuadrantAngles4(__m256d u4, __m256d v4, __m256d pu4, __m256d pv4, __m256d base, float* angle) {
    constexpr double pi = PiDouble, two_pi = TwoPiDouble;
    static const double pi_f = StoreFloat(Pi), half_pi_f = StoreFloat(HalfPi),
                        three_half_pi_f = StoreFloat(ThreeHalfPi);
    const __m256d ult = _mm256_cmp_pd(u4, pu4, _CMP_LT_OQ), ugt = _mm256_cmp_pd(u4, pu4, _CMP_GT_OQ);
    const __m256d ueq = _mm256_cmp_pd(u4, pu4, _CMP_EQ_OQ);
    const __m256d vlt = _mm256_cmp_pd(v4, pv4, _CMP_LT_OQ), vgt = _mm256_cmp_pd(v4, pv4, _CMP_GT_OQ);
    const __m256d veq = _mm256_cmp_pd(v4, pv4, _CMP_EQ_OQ);
    // pi - A, pi + A, 2 pi - A.
    const __m256d plus = _mm256_and_pd(ult, vlt);
    const __m256d use_pi = _mm256_or_pd(_mm256_and_pd(ult, vgt), plus);
    const __m256d use_two_pi = _mm256_and_pd(ugt, vlt);
    const __m256d c = _mm256_blendv_pd(_mm256_and_pd(use_two_pi, _mm256_set1_pd(two_pi)), _mm256_set1_pd(pi), use_pi);
    const __m256d sign = _mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_set1_pd(1.0), plus);
    const __m256d y = _mm256_add_pd(c, _mm256_mul_pd(sign, base));
    const __m256d bound = _mm256_mul_pd(_mm256_add_pd(Abs4(y), _mm256_set1_pd(1.0)), _mm256_set1_pd(0x1p-49));
    int good;
    const __m128 corrected = SingleFloat4(y, bound, good);
    const __m256d corrects = _mm256_or_pd(use_pi, use_two_pi);
    __m256d turned = _mm256_blendv_pd(base, _mm256_cvtps_pd(corrected), corrects);
    turned = _mm256_blendv_pd(turned, _mm256_set1_pd(half_pi_f), _mm256_and_pd(ueq, vgt));
    turned = _mm256_blendv_pd(turned, _mm256_set1_pd(three_half_pi_f), _mm256_and_pd(ueq, vlt));
    turned = _mm256_blendv_pd(turned, _mm256_setzero_pd(), _mm256_and_pd(veq, ugt));
    turned = _mm256_blendv_pd(turned, _mm256_set1_pd(pi_f), _mm256_and_pd(veq, ult));
    _mm_storeu_ps(angle, _mm256_cvtpd_ps(turned));  // floats already: exact
    const int corrected_lanes = _mm256_movemask_pd(corrects);
    const int failed = corrected_lanes & ~good;
    if (failed != 0) [[unlikely]] {
        const int plus_lanes = _mm256_movemask_pd(plus), pi_lanes = _mm256_movemask_pd(use_pi);
        float bases[4];
        _mm_storeu_ps(bases, _mm256_cvtpd_ps(base));
        RedoFailedLanes(~failed & 0xF, FastPath::Quadrant, angle, [&](int lane) {
            const int bit = 1 << lane;
            return (plus_lanes & bit) ? StoreFloat(Pi + bases[lane])
                   : (pi_lanes & bit) ? StoreFloat(Pi - bases[lane])
                                      : StoreFloat(TwoPi - bases[lane]);
        });
    }
    return std::popcount(static_cast<unsigned>(corrected_lanes));
}

// The points of Polar's two passes at a time: their quotients AbsDV / AbsDU
// wait between the passes on the stack.
constexpr int PolarBlock = 512;

// Polar over up to PolarBlock points (a multiple of 4). Two passes: the
// differences, radii and quotients first, with no call in the loop, so that
// the square roots and divisions of one quad overlap the work of the next;
// then the arc tangents and the quadrant corrections.
NK3D_AVX2 int PolarPoints(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle) {
    alignas(32) double quotients[PolarBlock];
    const __m256d pu4 = _mm256_set1_pd(pu), pv4 = _mm256_set1_pd(pv);
    const __m256d zero = _mm256_setzero_pd();
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m256d u4 = _mm256_cvtps_pd(_mm_loadu_ps(u + n)), v4 = _mm256_cvtps_pd(_mm_loadu_ps(v + n));
        const __m256d ordered = _mm256_and_pd(_mm256_cmp_pd(u4, pu4, _CMP_ORD_Q), _mm256_cmp_pd(v4, pv4, _CMP_ORD_Q));
        // u - pu is pu - u negated, exactly: its square is that of the radius's du.
        const __m256d du = _mm256_sub_pd(u4, pu4), dv = _mm256_sub_pd(v4, pv4);
        const __m128 du_f = _mm256_cvtpd_ps(du), dv_f = _mm256_cvtpd_ps(dv);
        if (_mm256_movemask_pd(ordered) != 0xF || (SpecialLanes(du_f) | SpecialLanes(dv_f)) != 0) break;
        const __m256d abs_du = Abs4(_mm256_cvtps_pd(du_f)), abs_dv = Abs4(_mm256_cvtps_pd(dv_f));

        const __m256d r = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(du, du), _mm256_mul_pd(dv, dv)));
        int good;
        _mm_storeu_ps(radius + n, SingleFloat4(r, _mm256_mul_pd(r, _mm256_set1_pd(0x1p-49)), good));
        RedoFailedLanes(good, FastPath::Radius, radius + n,
                        [&](int lane) { return ExactRadius(pu, pv, u[n + lane], v[n + lane]); });
        // Lanes with AbsDU 0 take the quotient 0 (their arc tangent is not
        // used), which keeps infinities and not-a-numbers from the vector
        // function's slow path.
        const __m256d no_du = _mm256_cmp_pd(abs_du, zero, _CMP_EQ_OQ);
        _mm256_store_pd(quotients + n, _mm256_blendv_pd(_mm256_div_pd(abs_dv, abs_du), zero, no_du));
    }

    int arctans = 0, corrections = 0;
    for (int k = 0; k < n; k += 4) {
        const __m256d u4 = _mm256_cvtps_pd(_mm_loadu_ps(u + k)), v4 = _mm256_cvtps_pd(_mm_loadu_ps(v + k));
        // AbsDU is 0 just where u == pu: two different floats are at least
        // 2^-149 apart, which is a float.
        const __m256d ueq = _mm256_cmp_pd(u4, pu4, _CMP_EQ_OQ);
        const int with_du = ~_mm256_movemask_pd(ueq) & 0xF;
        const __m256d a = _ZGVdN4v_atan(_mm256_load_pd(quotients + k));
        int good;
        float arctan[4];
        _mm_storeu_ps(arctan, SingleFloat4(a, _mm256_mul_pd(Abs4(a), _mm256_set1_pd(0x1p-46)), good));
        arctans += std::popcount(static_cast<unsigned>(with_du));
        RedoFailedLanes((good | ~with_du) & 0xF, FastPath::ArcTan, arctan, [&](int lane) {
            return ExactArcTan(std::fabs(StoredDifference(v[k + lane], pv)),
                               std::fabs(StoredDifference(u[k + lane], pu)));
        });
        const __m256d base = _mm256_blendv_pd(_mm256_cvtps_pd(_mm_loadu_ps(arctan)), zero, ueq);

        corrections += QuadrantAngles4(u4, v4, pu4, pv4, base, angle + k);
    }
    FastPathTally(FastPath::Radius).Tried += static_cast<uint64_t>(n);
    FastPathTally(FastPath::ArcTan).Tried += static_cast<uint64_t>(arctans);
    FastPathTally(FastPath::Quadrant).Tried += static_cast<uint64_t>(corrections);
    return n;
}

}  // namespace

// The expressions and bounds of StoredDifference, StoredRadius, StoredArcTan
// (libmvec's arc tangent within 16 ulp, as its bound takes) and the
// quadrant corrections.
int Avx2Runs::Polar(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle) {
    int done = 0;
    while (count - done >= 4) {
        const int block = std::min((count - done) / 4 * 4, PolarBlock);
        const int n = PolarPoints(u + done, v + done, block, pu, pv, radius + done, angle + done);
        done += n;
        if (n < block) break;
    }
    return done;
}

// TurnLane's expression and bound (taken for 16 ulp of libmvec's sine and
// cosine, whose documented error is 4 ulp).
NK3D_AVX2 void Avx2Runs::Turn(const float* angle, const float* radius, int count, float pu, float pv, float* u,
                              float* v) {
    const __m256d scale = _mm256_set1_pd(0x1p-46);
    const __m256d pu4 = _mm256_set1_pd(pu), pv4 = _mm256_set1_pd(pv);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(angle + k));
        const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(radius + k));
        const __m256d abs_r = Abs4(r);
        const __m256d yu = _mm256_add_pd(_mm256_mul_pd(_ZGVdN4v_cos(a), r), pu4);
        const __m256d yv = _mm256_add_pd(_mm256_mul_pd(_ZGVdN4v_sin(a), r), pv4);
        int good_u, good_v;
        _mm_storeu_ps(u + k, SingleFloat4(yu, _mm256_mul_pd(_mm256_add_pd(abs_r, Abs4(yu)), scale), good_u));
        _mm_storeu_ps(v + k, SingleFloat4(yv, _mm256_mul_pd(_mm256_add_pd(abs_r, Abs4(yv)), scale), good_v));
        RedoFailedLanes(good_u, FastPath::Turn, u + k,
                        [&](int lane) { return ExactTurnU(angle[k + lane], radius[k + lane], pu); });
        RedoFailedLanes(good_v, FastPath::Turn, v + k,
                        [&](int lane) { return ExactTurnV(angle[k + lane], radius[k + lane], pv); });
    }
    FastPathTally(FastPath::Turn).Tried += 2 * static_cast<uint64_t>(k);
    DoubleRuns::Turn(angle + k, radius + k, count - k, pu, pv, u + k, v + k);
}

// The expressions and bounds of StoredDifference, StoredFactor and
// RoundedProjection; the depth test compares a float with an integer,
// exact in double.
NK3D_AVX2 void Avx2Runs::Project(const float* x, const float* y, const float* zs, int count,
                                 const ProjectionConstants& p, int16_t* px, int16_t* py, float* depths) {
    const float cx = p.CenterX, cy = p.CenterY;
    const __m256d v = _mm256_set1_pd(p.View);
    const __m256d near = _mm256_sub_pd(_mm256_setzero_pd(), v);
    const __m256d cx4 = _mm256_set1_pd(cx), cy4 = _mm256_set1_pd(cy);
    const __m256d behind4 = _mm256_set1_pd(p.Behind);
    const __m256d scale = _mm256_set1_pd(0x1p-50);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        // The differences formed in double and stored as floats: StoredDifference.
        float dx[4], dy[4];
        _mm_storeu_ps(dx, _mm256_cvtpd_ps(_mm256_sub_pd(cx4, _mm256_cvtps_pd(_mm_loadu_ps(x + k)))));
        _mm_storeu_ps(dy, _mm256_cvtpd_ps(_mm256_sub_pd(cy4, _mm256_cvtps_pd(_mm_loadu_ps(y + k)))));

        const __m256d raw = _mm256_cvtps_pd(_mm_loadu_ps(zs + k));
        const __m256d depth = _mm256_blendv_pd(behind4, raw, _mm256_cmp_pd(raw, near, _CMP_GT_OQ));
        _mm_storeu_ps(depths + k, _mm256_cvtpd_ps(depth));  // floats already: exact
        const __m256d f = _mm256_div_pd(_mm256_add_pd(v, depth), v);
        int good;
        float factor[4];
        _mm_storeu_ps(factor, SingleFloat4(f, _mm256_mul_pd(Abs4(f), scale), good));
        RedoFailedLanes(good, FastPath::Factor, factor,
                        [&](int lane) { return ExactFactor(p.View, depths[k + lane]); });

        const __m256d fs = _mm256_cvtps_pd(_mm_loadu_ps(factor));
        const __m256d dx4 = _mm256_cvtps_pd(_mm_loadu_ps(dx)), dy4 = _mm256_cvtps_pd(_mm_loadu_ps(dy));
        const __m256d qx = _mm256_div_pd(dx4, fs), qy = _mm256_div_pd(dy4, fs);
        const __m256d tx = _mm256_sub_pd(cx4, qx), ty = _mm256_sub_pd(cy4, qy);
        int good_x, good_y;
        const __m128i nx = SingleInt4(tx, _mm256_mul_pd(_mm256_add_pd(Abs4(qx), Abs4(tx)), scale), good_x);
        const __m128i ny = SingleInt4(ty, _mm256_mul_pd(_mm256_add_pd(Abs4(qy), Abs4(ty)), scale), good_y);
        // The low 16 bits of each 32-bit lane, packed (signed saturation
        // would clamp, so the high halves are cleared first).
        const __m128i mask = _mm_set1_epi32(0xFFFF);
        const __m128i packed = _mm_packus_epi32(_mm_and_si128(nx, mask), _mm_and_si128(ny, mask));
        alignas(16) int16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), packed);
        std::memcpy(px + k, lanes, 4 * sizeof(int16_t));
        std::memcpy(py + k, lanes + 4, 4 * sizeof(int16_t));
        RedoFailedLanes(good_x, FastPath::Projection, px + k,
                        [&](int lane) { return Low16(ExactProjection(cx, dx[lane], factor[lane])); });
        RedoFailedLanes(good_y, FastPath::Projection, py + k,
                        [&](int lane) { return Low16(ExactProjection(cy, dy[lane], factor[lane])); });
    }
    FastPathTally(FastPath::Factor).Tried += static_cast<uint64_t>(k);
    FastPathTally(FastPath::Projection).Tried += 2 * static_cast<uint64_t>(k);
    DoubleRuns::Project(x + k, y + k, zs + k, count - k, p, px + k, py + k, depths + k);
}

#endif
