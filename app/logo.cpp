// The vector logo intro: the logo's segments zoomed in 20 steps, each drawn
// twice at slightly different sizes, leaving a widening trail.
#include "app/logo.h"

#include <string>

#include "engine/state.h"
#include "platform/arith.h"
#include "platform/called_once.h"
#include "platform/pc.h"
#include "timing/timing.h"
#include "vga/framebuffer.h"
#include "vga/line.h"
#include "vga/palette.h"

namespace {

constexpr int LogoSteps = 20;
// Quirk: logo-default-palette-colors
constexpr uint8_t FirstLogoColor = 35;  // default-palette hues SetScenePalette leaves alone

// One point: x, y and an attribute that is read and not used. The words are
// tested together after the point; the first failure stops the rest.
uint16_t ReadPoint(pc::DosFile& file, int k) {
    int16_t attribute = 0;
    uint16_t result = pc::FileRead(file, Engine.LogoX[k]);
    if (result == 0) result = pc::FileRead(file, Engine.LogoY[k]);
    if (result == 0) result = pc::FileRead(file, attribute);
    return result;
}

int16_t ScaledCoordinate(int16_t value, int16_t offset, Real scale) {
    return Low16(RoundToInt64(Add16(value, offset) / scale));
}

}  // namespace

NK3D_CALLED_ONCE void LoadLogo(std::string_view name) {
    const std::string place = "LoadLogo(" + std::string(name) + ")";
    pc::DosFile file;
    pc::CheckResult(pc::FileOpen(file, name, 2), place);
    pc::CheckResult(pc::FileRead(file, Engine.LogoCount), place);
    // LogoX and LogoY hold 1,000 points; a larger logo is refused before any
    // point is read rather than run past them.
    // Quirk: logo-count-refused
    if (Engine.LogoCount > MaxLogoPoints) pc::RunError(pc::RangeCheckError, place);
    // Points come in pairs, one segment each; an odd count leaves its last
    // point unread, and a count of 1 or less reads nothing more.
    // Quirk: logo-odd-count-unread
    for (int k = 1; k < Engine.LogoCount; k += 2) {
        pc::CheckResult(ReadPoint(file, k), place);
        pc::CheckResult(ReadPoint(file, k + 1), place);
    }
    pc::CheckResult(pc::FileClose(file), place);
}

void DrawLogo(Real scale) {
    const int16_t offsetX = Engine.LogoOffsetX;
    const int16_t offsetY = Engine.LogoOffsetY;
    for (int i = 1; i < Engine.LogoCount; i += 2) {
        const int16_t x1 = ScaledCoordinate(Engine.LogoX[i], offsetX, scale);
        const int16_t y1 = ScaledCoordinate(Engine.LogoY[i], offsetY, scale);
        const int16_t x2 = ScaledCoordinate(Engine.LogoX[i + 1], offsetX, scale);
        const int16_t y2 = ScaledCoordinate(Engine.LogoY[i + 1], offsetY, scale);
        DrawLine(x1, y1, x2, y2, Engine.BaseColor);
    }
    WaitHundredths(2);
}

NK3D_CALLED_ONCE void LogoIntro() {
    InitMode13();
    SetScenePalette();
    LoadLogo("norvik.2d");
    Engine.LogoOffsetX = 0;
    Engine.LogoOffsetY = 0;
    Engine.BaseColor = FirstLogoColor;
    // Nothing clears the screen between steps: the outlines pile up as a trail.
    // Quirk: logo-trail
    for (int i = 1; i <= LogoSteps; ++i) {
        Engine.LogoOffsetX = Add16(Engine.LogoOffsetX, 1);
        Engine.LogoOffsetY = Add16(Engine.LogoOffsetY, 1);
        // The second drawing divides by a scale 0.003 larger, doubling each
        // stroke; both scales stay in extended precision.
        // Quirk: logo-drawn-twice
        DrawLogo(1 + Real{1} / i);
        DrawLogo(Real{1} / i + 1.003_real);
        Engine.BaseColor = Low8(Engine.BaseColor + 1);
    }
    WaitHundredths(100);
}
