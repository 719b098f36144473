// The radial scene: the stack of rings built from the heightmap tumbles about
// two axes, painted over the terrain's picture in a climbing colour.
#include "app/draw_limit.h"
#include "app/scenes.h"
#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/radial.h"
#include "platform/arith.h"
#include "platform/called_once.h"
#include "timing/timing.h"

namespace {

constexpr uint16_t TumbleLast = 66, TumbleJump = 60;

}  // namespace

NK3D_CALLED_ONCE void PlayRadialScene(ScriptState& state) {
    BuildRadialMesh(23, 10);
    TranslateVertices(0.0f, -100.0f, 1000.0f);
    ComputeCenter(1);
    Engine.FillPolygons = true;
    state.ColorStep = 3.0f;

    // Edges stay off, the screen uncleared and the palette grey from the
    // terrain scene: each frame paints over the one before.
    uint16_t counter = 1;
    for (;;) {
        if (EscapePressed()) counter = TumbleJump;
        state.ColorLevel = StoreFloat(Real{state.ColorLevel} + state.ColorStep);
        // Deliberately not clamped: past 255 the colour wraps round to the
        // bottom of the palette.
        // Quirk: radial-color-unclamped
        Engine.BaseColor = Low8(RoundToInt64(state.ColorLevel));
        TurnAbout(1, StoreFloat(Real{Engine.AngleStep} / 2));
        TurnAbout(2, StoreFloat(Real{Engine.AngleStep} / 3));
        TurnAbout(1, StoreFloat(Real{Engine.AngleStep} / 3));
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        if (counter == TumbleLast) break;
        counter = AddU16(counter, 1);
    }
}
