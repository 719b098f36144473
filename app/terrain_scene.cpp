// The terrain scene: the heightmap terrain turns as growing edges, rolls and
// sinks away as a trail of grey quads, then tilts and drifts painted filled.
#include "app/draw_limit.h"
#include "app/scenes.h"
#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/terrain.h"
#include "platform/arith.h"
#include "platform/called_once.h"
#include "platform/pc.h"
#include "timing/timing.h"
#include "vga/palette.h"

namespace {

// Each leg counts its frames from 1 to its last value; Escape sets the counter
// to the jump value and the frame goes on, so a few closing frames follow.
// Quirk: escape-jumps-counter
constexpr uint16_t TurnLast = 100, TurnJump = 98;
constexpr uint16_t RollLast = 23, RollJump = 20;
constexpr uint16_t DriftLast = 72, DriftJump = 67;

constexpr uint16_t TurnDelayMs = 3;

// Leg A: the terrain turns while more of it is drawn as edges on a cleared
// screen. The turn is about the axis prepared last: a multiple of 11 switches
// the next frames to X, a multiple of 5 back to Y, and X wins at 55 because
// its test comes second. The re-preparing ApplyRotation turns nothing; it
// only writes back the positions just measured. The turn goes on from the
// last preparation, so this leg has no TurnAbout: each frame turns the
// angles prepared before it, and prepares only on a multiple of 5 or 11.
// Quirk: terrain-turn-axis-prepared-last
NK3D_CALLED_ONCE void PlayTurnLeg(ScriptState& state) {
    uint16_t counter = 1;
    for (;;) {
        if (EscapePressed()) counter = TurnJump;
        AdvanceDrawLimit(state, 10);
        TurnAngles(StoreFloat(Real{Engine.AngleStep} / 3));
        ApplyRotation();
        if (counter % 5 == 0) {
            Engine.RotationAxis = 2;
            PrepareRotation();
            ApplyRotation();
        }
        if (counter % 11 == 0) {
            Engine.RotationAxis = 1;
            PrepareRotation();
            ApplyRotation();
        }
        RenderFrame(CurrentDrawLimit(state));
        pc::Delay(TurnDelayMs);
        if (counter == TurnLast) break;
        counter = AddU16(counter, 1);
    }
}

// Leg B: rolls about Z and sinks 40 units a frame as filled grey quads; nothing
// clears the screen, so the frames leave a trail.
NK3D_CALLED_ONCE void PlayRollLeg() {
    uint16_t counter = 1;
    for (;;) {
        if (EscapePressed()) counter = RollJump;
        TurnAbout(3, StoreFloat(Real{Engine.AngleStep} / 3));
        Engine.PendingMove.DZ = 40.0f;
        RenderGreyFrame();
        WaitHundredths(3);
        if (counter == RollLast) break;
        counter = AddU16(counter, 1);
    }
}

// Leg C: tilts about X and drifts while more of it is painted over the trail,
// with no pause between frames. ColorLevel shows nothing here; the radial
// scene carries it on.
// Quirk: terrain-color-level-unshown
NK3D_CALLED_ONCE void PlayDriftLeg(ScriptState& state) {
    uint16_t counter = 1;
    for (;;) {
        if (EscapePressed()) counter = DriftJump;
        AdvanceDrawLimit(state, 20);
        state.ColorLevel = StoreFloat(Real{state.ColorLevel} + state.ColorStep);
        if (state.ColorLevel > 254.0f || state.ColorLevel < 1.0f) {
            state.ColorStep = -state.ColorStep;
        }
        TurnAbout(1, StoreFloat(Real{Engine.AngleStep} / 2));
        Engine.PendingMove.DZ = 2.0f;
        RenderFrame(CurrentDrawLimit(state));
        if (counter == DriftLast) break;
        counter = AddU16(counter, 1);
    }
}

}  // namespace

NK3D_CALLED_ONCE void PlayTerrainScene(ScriptState& state) {
    LoadTerrain();
    TranslateVertices(-370.0f, -560.0f, 2000.0f);
    Engine.EdgeColor = 253;
    // One below the loader's count: the grid's last quad is never drawn,
    // turned or moved.
    // Quirk: terrain-count-one-less
    Engine.VertexCount = AddU16(Engine.VertexCount, -1);
    state.LimitBound = Low16(Engine.VertexCount);
    Engine.DrawLimit = 4;
    state.LimitStep = 21;
    ComputeCenter(Engine.CurrentObject);
    // About Y: the surface scene left RotationAxis at 2.
    PrepareRotation();
    Engine.ShadeDivisor = 26.0f;

    PlayTurnLeg(state);

    SetGreyPalette();
    Engine.FillPolygons = true;
    Engine.ClearEachFrame = false;
    Engine.ShadeDivisor = 10.0f;

    PlayRollLeg();

    state.ColorStep = 1.3f;
    Engine.RotationAxis = 1;
    Engine.ShadeDivisor = 18.0f;
    Engine.DrawLimit = 21;
    Engine.DrawEdges = false;

    PlayDriftLeg(state);
}
