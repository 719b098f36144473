// The engine's passes over runs of slots four lanes at a time in
// WebAssembly's 128-bit vectors (two doubles each): the same results as
// engine/fast/double_forms.h's runs, by the same bounds.
#pragma once

#include <cstdint>

#include "engine/fast/double_forms.h"

// Whether this build has the four-lane kernels: WebAssembly with its
// 128-bit vectors (-msimd128), which every engine that loads the module runs.
#if defined(__wasm_simd128__)
#define NK3D_SIMD128_KERNELS 1
#else
#define NK3D_SIMD128_KERNELS 0
#endif

#if NK3D_SIMD128_KERNELS

// DoubleRuns, four lanes at a time: each does what DoubleRuns' kernel of
// its name does, to the bit, for any count (the tails one slot at a time).
struct Simd128Runs {
    static int Polar(const float* u, const float* v, int count, float pu, float pv, float* radius, float* angle);
    static void Turn(const float* angle, const float* radius, int count, float pu, float pv, float* u, float* v);
    static void Project(const float* x, const float* y, const float* z, int count, const ProjectionConstants& p,
                        int16_t* px, int16_t* py, float* depth);
    static void Shade(const ProjectedQuad* quads, const float* z, int count, const ShadeConstants& c, bool fills,
                      bool edges, QuadShades* out);
};

#endif
