// Fuzzes the logo loader: any file as norvik.2d, loaded as the intro loads
// it, then the intro's first and last steps drawn.
#include <cstddef>
#include <cstdint>

#include "app/logo.h"
#include "engine/state.h"
#include "platform/arith.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_pc.h"
#include "vga/framebuffer.h"
#include "vga/palette.h"

namespace {

void LoadTheLogo() { LoadLogo("norvik.2d"); }

// What the file layout says the load must end with: the count, then three
// words a point for two points a pair.
uint16_t ExpectedError(const uint8_t* data, size_t size) {
    if (size < 2) return pc::DiskReadError;
    const int count = int16_t(uint16_t(data[0] | data[1] << 8));
    if (count > MaxLogoPoints) return pc::RangeCheckError;
    const size_t pairs = count > 1 ? size_t(count / 2) : 0;
    return size < 2 + 12 * pairs ? pc::DiskReadError : 0;
}

void DrawStep(int step) {
    Engine.LogoOffsetX = int16_t(step);
    Engine.LogoOffsetY = int16_t(step);
    Engine.BaseColor = uint8_t(34 + step);
    DrawLogo(1 + Real{1} / step);
    DrawLogo(Real{1} / step + 1.003_real);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzpc::StartInput("norvik.2d", data, size);
    InitMode13();
    SetScenePalette();
    const uint16_t error = fuzzpc::Load(LoadTheLogo);
    fuzzpc::Expect(error == ExpectedError(data, size), "a logo ended otherwise than its layout says");
    if (error != 0) return 0;
    DrawStep(1);
    DrawStep(20);
    return 0;
}
