// The engine's passes over runs of slots four lanes at a time, with AVX2 and
// glibc's vector functions: the same results as engine/fast/double_forms.h's
// runs, by the same bounds.
#pragma once

#include <cstdint>

#include "engine/fast/double_forms.h"

// Whether this build has the four-lane kernels (x86-64 with glibc's vector
// functions); the processor must also run AVX2 for them.
#if defined(__x86_64__) && defined(NK3D_HAVE_LIBMVEC)
#define NK3D_AVX2_KERNELS 1
#else
#define NK3D_AVX2_KERNELS 0
#endif

#if NK3D_AVX2_KERNELS

// DoubleRuns, four lanes at a time: each does what DoubleRuns' kernel of
// its name does, to the bit, for any count (the tails one slot at a time).
struct Avx2Runs {
    static int Polar(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle);
    static void Turn(const float* angle, const float* radius, int count, float pu, float pv, float* u, float* v);
    static void Project(const float* x, const float* y, const float* z, int count, const ProjectionConstants& p,
                        int16_t* px, int16_t* py, float* depth);
    // The shades one quad at a time, as DoubleRuns has them.
    static constexpr auto Shade = DoubleRuns::Shade;
};

#endif
