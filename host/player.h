// The player: how a run is shown to someone who watches it (paced at the
// demo's own time, paused, stepped, at a speed) and where it goes (a seek
// back or a restart replays the run so far from power-on without showing
// it, then goes on; a seek forward runs ahead unseen). One core for every
// display that offers it: the displays turn keys into PlayerActions and
// draw the status line; the session calls the hooks below at every
// checkpoint.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/screen/screen_state.h"
#include "platform/host.h"
#include "platform/keys.h"

enum class PlayerAction : uint8_t {
    Pause,          // pause, or go on
    Step,           // on to the next picture, and pause there
    Back,           // a few seconds back
    Forward,        // a few seconds on
    PreviousScene,  // to the start of this scene, or of the one before when it has just begun
    NextScene,
    Restart,  // from power-on
    Slower,   // half the speed, down to a quarter
    Faster,   // twice the speed, up to four times
    Record,   // start or stop a recording (a display that can record)
};

// The player's keys, as the PC's keystrokes they are chosen among: keys the
// demo reads but does nothing with (it acts on + - * / 1 to 4 and Escape,
// and on any key only at the credits). Space pauses, the Down arrow steps,
// Left and Right seek, Page Up and Page Down go a scene back or on, Home
// restarts, [ and ] set the speed, F11 records. The displays add keys the
// PC has no code for (the Pause key). No action: the keystroke is the PC's.
inline std::optional<PlayerAction> PlayerActionFor(pc::Keystroke key) {
    namespace k = pc::key;
    if (key.Char == k::Space) return PlayerAction::Pause;
    if (key.Char == '[') return PlayerAction::Slower;
    if (key.Char == ']') return PlayerAction::Faster;
    if (key.Char != 0) return std::nullopt;
    switch (key.Scan) {
    case k::Down: return PlayerAction::Step;
    case k::Left: return PlayerAction::Back;
    case k::Right: return PlayerAction::Forward;
    case k::PageUp: return PlayerAction::PreviousScene;
    case k::PageDown: return PlayerAction::NextScene;
    case k::Home: return PlayerAction::Restart;
    case k::F11: return PlayerAction::Record;
    default: return std::nullopt;
    }
}

// The demo's scenes as the player tells them apart.
enum class Scene : uint8_t { Surface, Terrain, Rings, Aircraft, Logo, Credits };
inline constexpr int SceneCount = 6;
const char* SceneName(Scene scene);  // "surface", "terrain", ...

// The demo played untouched (no key) in virtual time: where each scene
// begins (the time of its first picture) and when the program ends. A run
// that is steered comes to its scenes sooner; what is not known of a run
// yet is guessed from these.
inline constexpr std::array<uint64_t, SceneCount> UntouchedSceneMs{0, 32'882, 34'421, 41'507, 62'927, 83'470};
inline constexpr uint64_t UntouchedEndMs = 84'512;

// Where the demo is, told from what the PC does at its checkpoints: the
// data file each scene loads; the rings load none, but follow the terrain's
// last leg, the one whose frames have no wait between their key tests; the
// credits are the text mode after the logo. Each scene's start is its first
// look.
class SceneTracker {
public:
    struct Mark {
        uint64_t Look;  // the look (from 1) of the scene's first picture
        uint64_t Ms;
    };
    // At every checkpoint, in order.
    void Track(pc::Checkpoint kind);
    Scene Where() const { return Where_; }
    // Where each scene began in the run so far (empty: not yet).
    const std::optional<Mark>& Start(Scene scene) const { return Starts_[size_t(scene)]; }
    // This checkpoint is a look.
    bool Look() const { return Look_; }

private:
    Scene Where_ = Scene::Surface;
    std::array<std::optional<Mark>, SceneCount> Starts_{};
    int PendingScene_ = -1;      // entered between looks: marked at the next look
    int KeyTestsSinceWait_ = 0;  // the terrain's last leg draws with no wait between its key tests
    bool DriftSeen_ = false;
    uint64_t LastLooks_ = 0;
    bool Look_ = false;
};

// What the status line says.
struct PlayerStatus {
    uint64_t Ms = 0;  // the PC's time
    Scene Where = Scene::Surface;
    unsigned Quarters = 4;  // the speed, in quarters
    bool Paused = false;
    bool Replaying = false;  // a run file plays
    bool Recording = false;
    std::string Message;  // the last thing said ("saved nk3d-0001.png"), while it is fresh
    // Whether a display that covers the picture with it shows it now: while
    // paused, at another speed, recording, or for a few seconds after a key
    // or a message.
    bool Shown = false;
    std::string Text;  // all of it as the status line says it (StatusText)
};

// "0:42.3  aircraft  1x  paused" and so on: the status line's text.
std::string StatusText(const PlayerStatus& status);

// What a display calls: keys and what to show.
class PlayerControls {
public:
    virtual ~PlayerControls() = default;
    // Whether the player takes the action's key now. On the credits, where
    // any key ends the demo, the keys it does not need there (pause, step,
    // speed, forward) are the PC's.
    virtual bool Takes(PlayerAction action) const = 0;
    virtual void Act(PlayerAction action) = 0;
    // To the first picture at or after ms (since power-on) of the run: back
    // by replaying the run so far, ahead by running on unseen (a live run
    // that comes to a key read with nothing typed stops there).
    virtual void SeekTo(uint64_t ms) = 0;
    virtual PlayerStatus Status() const = 0;
    // Where each scene began in the run so far (empty: not yet).
    virtual std::optional<uint64_t> SceneStartMs(Scene scene) const = 0;
    // How long the run lasts, when that is known (a run file's); else 0.
    virtual uint64_t LengthMs() const = 0;
    // Something to say on the status line for a few seconds (a screenshot saved, or why not).
    virtual void Tell(std::string message) = 0;
};

// What the player asks of the session that shows the run.
class PlayerStage {
public:
    virtual ~PlayerStage() = default;
    // Input for up to ms, the picture shown left as it is (the next one is
    // not due yet).
    virtual void Idle(uint32_t milliseconds) = 0;
    // Input for up to ms, with the picture as it stands now shown.
    virtual void Hold(uint32_t milliseconds) = 0;
    // The window's recording: started to a numbered file, or stopped; what
    // to say about it.
    virtual std::string ToggleRecording() = 0;
    virtual bool Recording() const = 0;
    // Whether the frame log can start again for a seek back; why not.
    virtual bool CanRewind(std::string& why) const = 0;
};

class Player final : public PlayerControls {
public:
    // settings: the PC's, as the run was powered on. A run file plays when
    // settings.Replay is set; otherwise the run is live.
    Player(PlayerStage& stage, const pc::Settings& settings);

    // --- the session's hooks -------------------------------------------------
    // After each play: true when it ended for a seek back or a restart, and
    // the PC is powered on again (the caller attaches its host and boots).
    bool PowerOnAgain();
    // The play is ending for a seek back or a restart: nothing is finished.
    bool Restarting() const { return Restarting_; }
    // A seek is replaying or running ahead: nothing is shown or recorded.
    bool Hidden() const { return Hidden_; }
    // At each checkpoint, before the picture is shown: the scene, and the
    // wait until a paced picture is due.
    void BeforeShowing(pc::Checkpoint kind);
    // At each checkpoint, after it was shown: held while paused, and on to
    // where a seek goes.
    void AfterShowing(pc::Checkpoint kind);
    // In a key read's wait (real time, nothing typed yet): a seek asked there.
    void AfterWaiting();
    // The time to give a recording: the PC's, going on across seeks so that
    // a recording never goes back.
    uint64_t RecordingMs(uint64_t ms);

    // --- PlayerControls ---------------------------------------------------------
    bool Takes(PlayerAction action) const override;
    void Act(PlayerAction action) override;
    void SeekTo(uint64_t ms) override;
    PlayerStatus Status() const override;
    std::optional<uint64_t> SceneStartMs(Scene scene) const override;
    uint64_t LengthMs() const override;
    void Tell(std::string message) override;

private:
    using Clock = std::chrono::steady_clock;
    enum class Goal : uint8_t { None, Back, Ahead };

    void Pace();
    void Rebase();  // the pace starts again from now and the PC's time
    void SetSpeed(unsigned quarters);
    void SeekBackToLook(uint64_t look);
    void SeekBackToMs(uint64_t ms);
    void RunAheadTo(uint64_t ms, int scene);
    void Arrive();  // a seek has got where it went: shown and paced again from here
    void Said(std::string message);
    bool Live() const { return !FromFile_; }
    bool Paced() const { return PacedTime_ || FromFile_; }
    uint64_t PcMs() const { return pc::MillisecondsSinceStart(); }

    PlayerStage& Stage_;
    pc::Settings Settings_;  // for each power-on again
    bool FromFile_;          // a run file plays (its inputs to the end), not a live run
    bool PacedTime_;         // live in virtual time: shown at the demo's pace
    pc::RunInputs History_;  // a live run so far, taken for a seek back

    SceneTracker Scenes_;  // the scene now, and where each began in the run so far

    // Pace: the PC's time BaseMs_ was shown at BaseReal_, and goes at Quarters_.
    unsigned Quarters_ = 4;
    uint64_t BaseMs_ = 0;
    Clock::time_point BaseReal_;
    bool Paused_ = false;
    bool Stepping_ = false;  // on to the next picture, then paused again
    ScreenWatch Stepped_{{.TextPalette = true, .Cursor = false}};

    // A seek asked (done at the next checkpoint), and one under way.
    Goal Asked_ = Goal::None;
    uint64_t AskedLook_ = 0, AskedMs_ = 0;
    int AskedScene_ = -1;
    bool Restarting_ = false;
    uint64_t LeftAtMs_ = 0;  // the PC's time when the last play was left for a seek back
    bool Hidden_ = false;
    uint64_t CutLook_ = 0;  // a seek back: shown again from this look
    uint64_t AheadMs_ = 0;  // a seek forward: shown again from this time
    int AheadScene_ = -1;   //   or from this scene's start

    // The recording's time: the PC's plus an offset that grows at each seek.
    uint64_t RecordedMs_ = 0;
    int64_t RecordOffset_ = 0;
    bool Reoffset_ = false;

    std::string Message_;
    Clock::time_point MessageAt_{}, ActedAt_{};
};
