// The player: paced, paused, stepped and sped pictures, scenes told apart by
// what the PC does, and seeks that replay the run so far unseen.
#include "host/player.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned FullSpeed = 4;  // quarters
constexpr unsigned SlowestSpeed = 1, FastestSpeed = 16;
constexpr uint64_t SeekStepMs = 5000;  // Back and Forward
// Back to a scene's start when it has played longer than this, else to the
// scene before.
constexpr uint64_t SceneRestartMs = 2000;
constexpr auto FreshFor = std::chrono::seconds(3);  // a message, or the line after a key
constexpr uint32_t HoldMs = 250;                    // a paused player looks at its keys this often
constexpr uint32_t LongestIdleMs = 50;              // and a paced one while it waits for a picture
// A recording goes on a capture span after the last picture before a seek.
constexpr uint64_t RecordingGapMs = 10;

const char* const SceneNames[SceneCount] = {"surface", "terrain", "rings", "aircraft", "logo", "credits"};

}  // namespace

const char* SceneName(Scene scene) { return SceneNames[static_cast<int>(scene)]; }

std::string StatusText(const PlayerStatus& status) {
    char time[32];
    const uint64_t tenths = status.Ms / 100;
    std::snprintf(time, sizeof time, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    std::string text = time;
    text += "  ";
    text += SceneName(status.Where);
    static const char* const Speeds[] = {"", "1/4x", "1/2x", "", "1x", "", "", "",  "2x",
                                         "", "",     "",     "", "",   "", "", "4x"};
    text += "  ";
    text += status.Quarters <= FastestSpeed ? Speeds[status.Quarters] : "?";
    if (status.Paused) text += "  paused";
    if (status.Replaying) text += "  replay";
    if (status.Recording) text += "  REC";
    if (!status.Message.empty()) text += "  " + status.Message;
    return text;
}

Player::Player(PlayerStage& stage, const pc::Settings& settings)
    : Stage_(stage), Settings_(settings), FromFile_(settings.Replay != nullptr), PacedTime_(settings.VirtualTime) {
    Rebase();
}

bool Player::PowerOnAgain() {
    if (!Restarting_) return false;
    Restarting_ = false;
    // A scripted key is pressed once: those due before the seek are in the
    // history, or were the player's own (a scripted seek would seek again).
    std::erase_if(Settings_.Keys, [&](const pc::ScriptedKey& key) { return key.Ms <= LeftAtMs_; });
    pc::Settings settings = Settings_;
    if (Live()) {
        // The run so far is replayed up to the look it goes back to, then
        // the PC goes on live; from power-on, nothing is replayed.
        History_ = pc::TakeReceived();
        History_.End = pc::RunEnd::Open;
        settings.Replay = CutLook_ > 1 ? &History_ : nullptr;
    }
    pc::PowerOn(settings);
    Scenes_ = {};
    Stepping_ = false;
    Hidden_ = CutLook_ > 1;
    if (!Hidden_) Arrive();
    return true;
}

void SceneTracker::Track(pc::Checkpoint kind) {
    const uint64_t looks = pc::Looks();
    Look_ = looks != LastLooks_;
    LastLooks_ = looks;
    auto enter = [&](Scene scene) {
        if (static_cast<int>(scene) <= static_cast<int>(Where_)) return;
        Where_ = scene;
        PendingScene_ = static_cast<int>(scene);
    };
    const std::string& file = pc::LastFileOpened();
    if (file == "relef.bmp") enter(Scene::Terrain);
    else if (file == "samolet3.3d") enter(Scene::Aircraft);
    else if (file == "norvik.2d") enter(Scene::Logo);
    switch (kind) {
    case pc::Checkpoint::KeyTest:
        if (++KeyTestsSinceWait_ >= 2 && Where_ == Scene::Terrain) DriftSeen_ = true;
        break;
    case pc::Checkpoint::ClockReading:
        if (DriftSeen_ && Where_ == Scene::Terrain) enter(Scene::Rings);
        KeyTestsSinceWait_ = 0;
        break;
    case pc::Checkpoint::Delay: KeyTestsSinceWait_ = 0; break;
    default: break;
    }
    if (Where_ == Scene::Logo && pc::InTextMode()) enter(Scene::Credits);
    if (Look_ && !Starts_[0]) Starts_[0] = Mark{looks, pc::MillisecondsSinceStart()};
    if (Look_ && PendingScene_ >= 0) {
        Starts_[size_t(PendingScene_)] = Mark{looks, pc::MillisecondsSinceStart()};
        PendingScene_ = -1;
    }
}

void Player::BeforeShowing(pc::Checkpoint kind) {
    Scenes_.Track(kind);
    if (Hidden_ || !Scenes_.Look() || !Paced() || Stepping_ || kind == pc::Checkpoint::ProgramEnd) return;
    Pace();
}

void Player::Pace() {
    // Until this picture's time has come at the speed set: the one before
    // stays on the screen meanwhile.
    for (;;) {
        if (Paused_ || Asked_ != Goal::None) return;
        const uint64_t ms = PcMs();
        const auto due =
            BaseReal_ + std::chrono::microseconds(ms > BaseMs_ ? (ms - BaseMs_) * 1000 * FullSpeed / Quarters_ : 0);
        const auto now = Clock::now();
        if (now >= due) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
        Stage_.Idle(static_cast<uint32_t>(std::min<int64_t>(left, LongestIdleMs)));
    }
}

void Player::AfterShowing(pc::Checkpoint kind) {
    if (kind == pc::Checkpoint::ProgramEnd) return;
    if (Hidden_) {
        // A seek that has got where it went is shown from here on (a history
        // that ran out has got as far as it goes).
        const bool there = (CutLook_ > 0 && (pc::Looks() >= CutLook_ || !pc::Replaying())) ||
                           (Scenes_.Look() && AheadScene_ >= 0 && static_cast<int>(Scenes_.Where()) >= AheadScene_) ||
                           (Scenes_.Look() && AheadScene_ < 0 && AheadMs_ > 0 && PcMs() >= AheadMs_);
        if (!there) return;
        Arrive();
    }
    // A step ends at the next picture, paused again.
    if (Stepping_ && Scenes_.Look() && Stepped_.Changed()) {
        Stepping_ = false;
        Paused_ = true;
    }
    if (Paused_ && !Stepping_ && Asked_ == Goal::None) {
        // Held here: the clock stands still, the picture stays.
        const bool stopClock = Live() && !PacedTime_;
        if (stopClock) pc::SetClockRate(0);
        while (Paused_ && !Stepping_ && Asked_ == Goal::None) Stage_.Hold(HoldMs);
        if (stopClock) pc::SetClockRate(Quarters_);
        Rebase();
    }
    if (Asked_ == Goal::None) return;
    const Goal goal = Asked_;
    Asked_ = Goal::None;
    if (goal == Goal::Ahead) {
        Hidden_ = true;
        AheadMs_ = AskedMs_;
        AheadScene_ = AskedScene_;
        CutLook_ = 0;
        if (Live() && !PacedTime_) pc::RunAhead(true);
        return;
    }
    std::string why;
    if (!Stage_.CanRewind(why)) {
        Said("cannot go back: " + why);
        return;
    }
    // Back: the play ends here, through the exit procedures as any end,
    // and the PC is powered on again (PowerOnAgain).
    CutLook_ = AskedLook_;
    AheadMs_ = 0;
    AheadScene_ = -1;
    LeftAtMs_ = PcMs();
    Restarting_ = true;
    pc::Halt(0);
}

void Player::AfterWaiting() {
    // A key read that waits: running ahead can go no further (the credits).
    if (Hidden_ && CutLook_ == 0) Arrive();
    if (Asked_ != Goal::None) AfterShowing(pc::Checkpoint::KeyRead);
}

void Player::Arrive() {
    Hidden_ = false;
    if (CutLook_ > 0) {
        if (Live()) pc::StopReplay();
        CutLook_ = 0;
    }
    if (AheadMs_ > 0 || AheadScene_ >= 0) {
        if (Live() && !PacedTime_) pc::RunAhead(false);
        AheadMs_ = 0;
        AheadScene_ = -1;
    }
    Reoffset_ = true;
    Stepped_.Changed();
    Rebase();
}

void Player::Rebase() {
    BaseMs_ = PcMs();
    BaseReal_ = Clock::now();
}

void Player::SetSpeed(unsigned quarters) {
    Quarters_ = std::clamp(quarters, SlowestSpeed, FastestSpeed);
    if (Live() && !PacedTime_ && !Paused_) pc::SetClockRate(Quarters_);
    Rebase();
}

uint64_t Player::RecordingMs(uint64_t ms) {
    if (Reoffset_) {
        Reoffset_ = false;
        if (RecordedMs_ > 0) RecordOffset_ = int64_t(RecordedMs_ + RecordingGapMs) - int64_t(ms);
    }
    const int64_t recorded = int64_t(ms) + RecordOffset_;
    RecordedMs_ = std::max<uint64_t>(RecordedMs_, recorded > 0 ? uint64_t(recorded) : 0);
    return RecordedMs_;
}

bool Player::Takes(PlayerAction action) const {
    if (Scenes_.Where() != Scene::Credits) return true;
    // Any key ends the credits: only going back, and recording, are the player's there.
    return action == PlayerAction::Back || action == PlayerAction::PreviousScene || action == PlayerAction::Restart ||
           action == PlayerAction::Record;
}

void Player::SeekBackToLook(uint64_t look) {
    Asked_ = Goal::Back;
    AskedLook_ = std::max<uint64_t>(look, 1);
}

void Player::SeekBackToMs(uint64_t ms) {
    // The first look at or after the time, in the run so far.
    const std::vector<uint64_t>& looks = Live() ? pc::Received().LookMs : Settings_.Replay->LookMs;
    const auto at = std::lower_bound(looks.begin(), looks.end(), ms);
    SeekBackToLook(std::min<uint64_t>(uint64_t(at - looks.begin()) + 1, looks.size()));
}

void Player::RunAheadTo(uint64_t ms, int scene) {
    Asked_ = Goal::Ahead;
    AskedMs_ = ms;
    AskedScene_ = scene;
}

void Player::Act(PlayerAction action) {
    ActedAt_ = Clock::now();
    const uint64_t now = PcMs();
    switch (action) {
    case PlayerAction::Pause:
        Paused_ = !Paused_;
        Stepping_ = false;
        break;
    case PlayerAction::Step:
        if (!Paused_) {
            Paused_ = true;
            break;
        }
        Stepping_ = true;
        Stepped_.Changed();  // the picture shown now: the step ends at another
        break;
    case PlayerAction::Back: SeekBackToMs(now > SeekStepMs ? now - SeekStepMs : 0); break;
    case PlayerAction::Forward: RunAheadTo(now + SeekStepMs, -1); break;
    case PlayerAction::PreviousScene: {
        int scene = static_cast<int>(Scenes_.Where());
        const std::optional<SceneTracker::Mark>& start = Scenes_.Start(Scene(scene));
        if (start && now >= start->Ms + SceneRestartMs) {
            SeekBackToLook(start->Look);
            break;
        }
        while (--scene >= 0 && !Scenes_.Start(Scene(scene))) {}
        SeekBackToLook(scene >= 0 ? Scenes_.Start(Scene(scene))->Look : 1);
        break;
    }
    case PlayerAction::NextScene:
        if (Scenes_.Where() != Scene::Credits) RunAheadTo(0, static_cast<int>(Scenes_.Where()) + 1);
        break;
    case PlayerAction::Restart: SeekBackToLook(1); break;
    case PlayerAction::Slower: SetSpeed(Quarters_ / 2); break;
    case PlayerAction::Faster: SetSpeed(Quarters_ * 2); break;
    case PlayerAction::Record: Said(Stage_.ToggleRecording()); break;
    }
}

void Player::SeekTo(uint64_t ms) {
    ActedAt_ = Clock::now();
    const uint64_t now = PcMs();
    if (ms < now) SeekBackToMs(ms);
    else if (ms > now) RunAheadTo(ms, -1);
}

std::optional<uint64_t> Player::SceneStartMs(Scene scene) const {
    const std::optional<SceneTracker::Mark>& start = Scenes_.Start(scene);
    if (!start) return std::nullopt;
    return start->Ms;
}

uint64_t Player::LengthMs() const { return FromFile_ ? Settings_.Replay->EndMs : 0; }

PlayerStatus Player::Status() const {
    PlayerStatus status;
    status.Ms = PcMs();
    status.Where = Scenes_.Where();
    status.Quarters = Quarters_;
    status.Paused = Paused_ && !Stepping_;
    status.Replaying = FromFile_;
    status.Recording = Stage_.Recording();
    const Clock::time_point now = Clock::now();
    if (now - MessageAt_ < FreshFor) status.Message = Message_;
    status.Shown = status.Paused || Quarters_ != FullSpeed || status.Recording || !status.Message.empty() ||
                   now - ActedAt_ < FreshFor;
    status.Text = StatusText(status);
    return status;
}

void Player::Tell(std::string message) { Said(std::move(message)); }

void Player::Said(std::string message) {
    if (message.empty()) return;
    Message_ = std::move(message);
    MessageAt_ = Clock::now();
}
