// Whether the demo's proven shortcuts run in front of the procedures they
// stand in for, and which of this machine's instructions they may use.
//
// The build decides first: NK3D_FAST_PATHS=OFF leaves only the reference
// procedures in the program. A build with the shortcuts runs the reference
// alone when NK3D_REFERENCE=1 is in the environment, so that one binary can
// be held against itself. Each subsystem fills its table of kernels once
// from these; nothing else asks.
#pragma once

#ifndef NK3D_FAST_PATHS
#define NK3D_FAST_PATHS 1
#endif

namespace shortcuts {

inline constexpr bool Built = NK3D_FAST_PATHS != 0;  // the build holds the shortcuts at all

// The shortcuts are built and this run has not asked for the reference;
// the environment is read the first time.
bool On();
// The processor runs AVX2 (x86-64); false elsewhere and with the shortcuts off.
bool Avx2();
// The build has WebAssembly's 128-bit vectors, which a module that loaded
// runs; false elsewhere and with the shortcuts off.
bool Simd128();

}  // namespace shortcuts
