// The switch between the shortcuts and the reference, read once a run.
#include "platform/shortcuts.h"

#include <cstdlib>
#include <cstring>

namespace shortcuts {

namespace {

// NK3D_REFERENCE set to anything but "" or "0" asks for the reference.
bool ReferenceAsked() {
    const char* value = std::getenv("NK3D_REFERENCE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

bool On() {
    static const bool on = Built && !ReferenceAsked();
    return on;
}

bool Avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = On() && __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

bool Simd128() {
#if defined(__wasm_simd128__)
    return On();
#else
    return false;
#endif
}

}  // namespace shortcuts
