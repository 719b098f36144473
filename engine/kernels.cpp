// The engine's table of kernels: the reference procedures until the start
// of the run says otherwise.
#include "engine/kernels.h"

#include "platform/shortcuts.h"

#if NK3D_FAST_PATHS
#include "engine/fast/kernels.h"
#endif

constexpr EngineKernels ReferenceKernels = {
    reference::PrepareRotation, reference::TurnAngles,   reference::ApplyRotation, reference::TurnAbout,
    reference::ProjectQuads,    reference::MoveVertices, reference::ShadeQuads,
};

EngineKernels Kernels = ReferenceKernels;

void ClearEngineKernels() {
    Kernels = ReferenceKernels;
#if NK3D_FAST_PATHS
    ClearShortcutSlots();
#endif
}

void InitEngineKernels() {
#if NK3D_FAST_PATHS
    if (shortcuts::On()) {
        Kernels = ShortcutKernels(shortcuts::Avx2() || shortcuts::Simd128());
        return;
    }
#endif
    Kernels = ReferenceKernels;
}
