// The aircraft scene: the model flies, rolls and turns on a dark-blue screen in
// six legs of fixed moves; Escape ends it and with it the whole script.
#include "app/draw_limit.h"
#include "app/scenes.h"
#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/model.h"
#include "platform/arith.h"
#include "platform/called_once.h"
#include "timing/timing.h"
#include "vga/palette.h"

namespace {

// The fixed turns, rounded to floats as they are passed.
const float HalfTurn = StoreFloat(-Pi);
const float RollStep = StoreFloat(Pi / 32);
const float YawStep = StoreFloat(Pi / 24);
const float BankStep = StoreFloat(Pi / 20);

}  // namespace

NK3D_CALLED_ONCE void PlayAircraftScene(ScriptState& /*state*/) {
    FadePalette(1, 3);
    Engine.FillPolygons = true;
    Engine.DrawEdges = false;
    Engine.ModelName = "samolet3.3d";
    Engine.VertexCount = 1;
    LoadModel();
    TranslateVertices(0.0f, 200.0f, 3500.0f);
    ComputeCenter(1);
    TurnAbout(2, HalfTurn);
    Engine.ClearEachFrame = true;
    Engine.UseColorTable = true;
    Engine.ShadeDivisor = 28.0f;
    SetScenePalette();
    Engine.ClearColor = 11;

    // Every frame of every leg ends with the Escape poll, which ends the scene
    // and with it the script.

    // Leg 1: straight at the viewer.
    for (int frame = 1; frame <= 100; ++frame) {
        Engine.PendingMove.DZ = -12.0f;
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        if (EscapePressed()) return;
    }

    // Leg 2: on and climbing.
    for (int frame = 1; frame <= 85; ++frame) {
        Engine.PendingMove.DZ = -8.0f;
        Engine.PendingMove.DY = -6.0f;
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        if (EscapePressed()) return;
    }

    // Leg 3: a roll about the model's centre where it now is. The move is set
    // after the render, so it acts in the next frame: the first frame moves
    // nothing and the last frame's move is replaced before it acts.
    // Quirk: roll-move-after-render
    Engine.RotationAxis = 3;
    ComputeCenter(1);
    for (int frame = 1; frame <= 24; ++frame) {
        TurnAbout(3, RollStep);
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        Engine.PendingMove.DZ = -12.0f;
        if (EscapePressed()) return;
    }

    // Leg 4: on and sinking.
    for (int frame = 1; frame <= 75; ++frame) {
        Engine.PendingMove.DZ = -8.0f;
        Engine.PendingMove.DY = 4.0f;
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        if (EscapePressed()) return;
    }

    // Leg 5: a banked turn, drawn twice a frame and waited for once; Escape is
    // noticed only after the second render.
    // Quirk: banked-turn-twice-a-frame
    for (int frame = 1; frame <= 56; ++frame) {
        TurnAbout(2, YawStep);
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        TurnAbout(3, BankStep);
        Engine.PendingMove.DZ = -4.0f;
        Engine.PendingMove.DY = 2.0f;
        RenderFrame(Engine.VertexCount);
        if (EscapePressed()) return;
    }

    // Leg 6: away and sinking.
    for (int frame = 1; frame <= 50; ++frame) {
        Engine.PendingMove.DZ = -7.0f;
        Engine.PendingMove.DY = 2.0f;
        RenderFrame(Engine.VertexCount);
        WaitHundredths(1);
        if (EscapePressed()) return;
    }
}
