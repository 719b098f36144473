// The player's parts that need no display: the scenes told apart in the
// demo as it plays, its keys among the PC's, and its status line.
#include "host/player.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/program.h"
#include "host/frame_log.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "tests/support/pc_test.h"

namespace {

// Follows the scenes at every checkpoint, as the player does.
class SceneHost final : public pc::Host {
public:
    void OnCheckpoint(pc::Checkpoint kind) override { Scenes.Track(kind); }
    SceneTracker Scenes;
};

// The demo played headless in virtual time with the keys given; the
// time of its last checkpoint into endMs.
SceneTracker PlayDemo(std::vector<pc::ScriptedKey> keys, uint64_t* endMs = nullptr) {
    pc::Settings settings = pctest::VirtualSettings();
    settings.DataFolder = NK3D_DATA_DIR;
    settings.Keys = std::move(keys);
    pc::PowerOn(settings);
    SceneHost host;
    pc::AttachHost(&host);
    EXPECT_EQ(pc::Boot(DemoProgram), 0);
    pc::AttachHost(nullptr);
    if (endMs != nullptr) *endMs = pc::Received().EndMs;
    return host.Scenes;
}

TEST(SceneTrackerTest, EveryScenesStartIsFoundInOrderWithAndWithoutEscape) {
    const std::vector<pc::ScriptedKey> untouched;
    // Escape in every scene, the terrain's legs and the aircraft included.
    std::vector<pc::ScriptedKey> cut;
    for (uint64_t ms : {3000, 9000, 16000, 30000, 45000, 60000, 61000}) cut.push_back(pctest::CharAt(ms, 27));
    for (const auto& keys : {untouched, cut}) {
        const SceneTracker scenes = PlayDemo(keys);
        EXPECT_EQ(scenes.Where(), Scene::Credits);
        uint64_t look = 0, ms = 0;
        for (int s = 0; s < SceneCount; ++s) {
            const auto& start = scenes.Start(Scene(s));
            ASSERT_TRUE(start.has_value()) << SceneName(Scene(s));
            EXPECT_GE(start->Look, look) << SceneName(Scene(s));
            EXPECT_GE(start->Ms, ms) << SceneName(Scene(s));
            look = start->Look + 1;
            ms = start->Ms;
        }
        EXPECT_EQ(scenes.Start(Scene::Surface)->Look, 1u);
    }
    // The untouched demo's scenes where its frames say they are: the
    // terrain after the surface's 599 frames, the rings after the terrain;
    // and where the player's table of them says.
    uint64_t endMs = 0;
    const SceneTracker scenes = PlayDemo(untouched, &endMs);
    EXPECT_GT(scenes.Start(Scene::Terrain)->Ms, 30'000u);
    EXPECT_LT(scenes.Start(Scene::Rings)->Ms - scenes.Start(Scene::Terrain)->Ms, 20'000u);
    for (int s = 0; s < SceneCount; ++s)
        EXPECT_EQ(scenes.Start(Scene(s))->Ms, UntouchedSceneMs[size_t(s)]) << SceneName(Scene(s));
    EXPECT_EQ(endMs, UntouchedEndMs);
}

TEST(PlayerKeysTest, ThePlayersKeysAreKeysTheDemoDoesNothingWith) {
    namespace k = pc::key;
    struct Case {
        pc::Keystroke Key;
        std::optional<PlayerAction> Action;
    };
    const Case cases[] = {
        {k::Char(' '), PlayerAction::Pause},
        {k::Scan(k::Down), PlayerAction::Step},
        {k::Scan(k::Left), PlayerAction::Back},
        {k::Scan(k::Right), PlayerAction::Forward},
        {k::Scan(k::PageUp), PlayerAction::PreviousScene},
        {k::Scan(k::PageDown), PlayerAction::NextScene},
        {k::Scan(k::Home), PlayerAction::Restart},
        {k::Char('['), PlayerAction::Slower},
        {k::Char(']'), PlayerAction::Faster},
        {k::Scan(k::F11), PlayerAction::Record},
        // The demo's own keys stay the PC's.
        {k::Char('+'), std::nullopt},
        {k::Char('-'), std::nullopt},
        {k::Char('*'), std::nullopt},
        {k::Char('/'), std::nullopt},
        {k::Char('1'), std::nullopt},
        {k::Char('4'), std::nullopt},
        {k::Char(27), std::nullopt},
        {k::Char(13), std::nullopt},
        {k::Scan(k::Up), std::nullopt},
        {k::Scan(k::F12), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerActionFor(c.Key), c.Action) << int(c.Key.Char) << "/" << int(c.Key.Scan);
    }
}

TEST(PlayerStatusTest, TheStatusLineSaysTimeSceneSpeedAndState) {
    PlayerStatus status;
    status.Ms = 62'345;
    status.Where = Scene::Aircraft;
    EXPECT_EQ(StatusText(status), "1:02.3  aircraft  1x");
    status.Quarters = 1;
    status.Paused = true;
    status.Recording = true;
    status.Message = "saved nk3d-0001.png";
    EXPECT_EQ(StatusText(status), "1:02.3  aircraft  1/4x  paused  REC  saved nk3d-0001.png");
    status = {};
    status.Ms = 600'000 + 999;
    status.Quarters = 16;
    status.Replaying = true;
    status.Where = Scene::Credits;
    EXPECT_EQ(StatusText(status), "10:00.9  credits  4x  replay");
}

// The frame log of the demo played on the PC as it stands, to its end or
// left by the host at checkpoint leaveAt (0: never), as a seek leaves it.
class LoggingHost final : public pc::Host {
public:
    explicit LoggingHost(uint64_t leaveAt) : LeaveAt_(leaveAt) {}
    void OnCheckpoint(pc::Checkpoint kind) override {
        Log.Observe();
        if (kind == pc::Checkpoint::ProgramEnd) Log.Flush();
        else if (pc::Stats.Checkpoints == LeaveAt_) pc::Halt(0);
    }
    FrameLog Log;

private:
    uint64_t LeaveAt_;
};

std::string Played(const std::string& path, uint64_t leaveAt) {
    pc::Settings settings = pctest::VirtualSettings();
    settings.DataFolder = NK3D_DATA_DIR;
    pc::PowerOn(settings);
    LoggingHost host(leaveAt);
    EXPECT_TRUE(host.Log.Open(path));
    pc::AttachHost(&host);
    pc::Boot(DemoProgram);
    pc::AttachHost(nullptr);
    EXPECT_TRUE(host.Log.Close());
    return pctest::ReadFile(path);
}

// A PC powered on again in the same process plays the demo exactly as a
// fresh process does, whether the play before it ended or was left in the
// middle of a scene (with the shortcuts on, and again as the reference
// alone: restart_reference runs this with NK3D_REFERENCE=1).
TEST(RestartTest, APcPoweredOnAgainPlaysAsAFreshOne) {
    pctest::TempFolder folder;
    const std::string reference = pctest::ReadFile(std::string(NK3D_REFERENCE_DIR) + "/demo.tsv");
    ASSERT_FALSE(reference.empty());
    for (const uint64_t leaveAt :
         {uint64_t{0}, uint64_t{3'000}, uint64_t{40'000}, uint64_t{60'000}, uint64_t{85'000}}) {
        Played(folder.Path() + "/first.tsv", leaveAt);
        EXPECT_TRUE(Played(folder.Path() + "/again.tsv", 0) == reference) << "after a play left at " << leaveAt;
    }
}

}  // namespace
