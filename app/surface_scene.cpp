// The surface scene: the parametric surface spins as depth-shaded edges while
// more and more of it is drawn; the viewer steers the two spin speeds.
#include "app/draw_limit.h"
#include "app/scenes.h"
#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/surface.h"
#include "platform/arith.h"
#include "platform/called_once.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "timing/timing.h"
#include "vga/framebuffer.h"
#include "vga/palette.h"

float SpinX;  // radians per frame about X, steered by "+", "-" and "1" to "4"
float SpinY;  // radians per frame about Y, steered by "*" and "/"

void ClearSceneData() { SpinX = SpinY = 0.0f; }

namespace {

constexpr uint16_t LastFrame = 600;    // the loop plays while the counter is below this (Quirk: surface-599-frames)
constexpr uint16_t EscapeFrame = 596;  // Escape leaves four closing frames (Quirk: surface-escape-four-frames)
constexpr Real SpinChange = 0.1_real;  // one press of "+", "-", "*" or "/"

// One key of the table. A two-code key arrives as 0 and then its scan code,
// a frame apart; neither code is in the table, so both are read and ignored.
// Quirk: two-code-key-two-frames
void ActOnKey(uint8_t key, uint16_t& counter) {
    switch (key) {
    case '+': SpinX = StoreFloat(SpinX + SpinChange); break;
    case '-': SpinX = StoreFloat(SpinX - SpinChange); break;
    case '*': SpinY = StoreFloat(SpinY + SpinChange); break;
    case '/': SpinY = StoreFloat(SpinY - SpinChange); break;
    // The number keys set the speed outright; they do not scale it.
    // Quirk: number-keys-set-spin
    case '1': SpinX = Engine.AngleStep; break;
    case '2': SpinX = StoreFloat(Real{Engine.AngleStep} / 2); break;
    case '3': SpinX = StoreFloat(Real{Engine.AngleStep} / 3); break;
    case '4': SpinX = StoreFloat(Real{Engine.AngleStep} / 4); break;
    case pc::key::Escape:
        Engine.DrawLimit = Engine.VertexCount;
        counter = EscapeFrame;
        break;
    default: break;
    }
}

}  // namespace

NK3D_CALLED_ONCE void PlaySurfaceScene(ScriptState& state) {
    BuildSurface();
    state.LimitBound = Low16(Engine.VertexCount);
    Engine.DrawLimit = 4;

    Engine.FillPolygons = false;
    Engine.DrawEdges = true;

    // The first mesh is built before the switch to graphics; the mode's status
    // is not looked at.
    InitMode13();
    SetGreyPalette();

    Engine.ShadeDivisor = 1.15f;

    TranslateVertices(-169.0f, -150.0f, 100.0f);
    ComputeCenter(1);

    uint16_t counter = 1;
    SpinX = StoreFloat(Real{Engine.AngleStep} / 2);
    SpinY = Engine.AngleStep;

    while (counter < LastFrame) {
        AdvanceDrawLimit(state, 4);
        counter = AddU16(counter, 1);

        // At most one key per frame, so keys pressed together act in turn.
        // Quirk: surface-one-key-a-frame
        if (pc::KeyPressed()) ActOnKey(pc::ReadKey(), counter);

        TurnAbout(1, SpinX);
        TurnAbout(2, SpinY);

        RenderFrame(CurrentDrawLimit(state));
        WaitHundredths(1);
    }
}
