// The window display with its events: keys into the PC's buffer, the host's
// own keys kept back, closing the window ending the program. Needs an X
// display (ctest runs these on a virtual X server); skipped without one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "host/player.h"
#include "host/window/window.h"
#include "host/window/window_keys.h"
#include "tests/support/pc_test.h"

namespace {

// An environment variable changed for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The message of the HostError that opening a window gives now.
std::string OpenError() {
    try {
        OpenWindowDisplay(Options{});
    } catch (const HostError& error) {
        return error.what();
    }
    return "a window opened";
}

TEST(WindowDisplayUnreachable, IsOneClearHostError) {
    ScopedEnv x11("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
    // Never an invisible window instead (SDL's off-screen driver).
    EXPECT_FALSE(GraphicalDisplayReachable());
    std::string message = HostErrorLine(OpenError());
    EXPECT_EQ(message.rfind("nk3d: cannot open a window: no graphical display", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;

    // A driver asked for by name that cannot start: SDL's reason, one line.
    ScopedEnv named("SDL_VIDEODRIVER", "x11");
    EXPECT_FALSE(GraphicalDisplayReachable());
    message = HostErrorLine(OpenError());
    EXPECT_EQ(message.rfind("nk3d: cannot open a window: ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

class WindowDisplayTest : public pctest::PcTest {
protected:
    std::string Why;  // a failed Present's reason
    void SetUp() override {
        if (!GraphicalDisplayReachable()) GTEST_SKIP() << "no graphical display";
        pctest::PcTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());  // screenshots land here
        Options options;
        options.Scale = 1;
        display_ = OpenWindowDisplay(options);
    }
    void TearDown() override {
        display_.reset();
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        pctest::PcTest::TearDown();
    }

    static void PushKeyDown(SDL_Scancode scancode, uint16_t modifiers, bool repeat = false) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        event.key.keysym.mod = modifiers;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    static void PushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    static void PushQuit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Everything waiting in the PC's buffer, as codes.
    static std::vector<int> BufferedCodes() {
        std::vector<int> codes;
        while (pc::KeyPressed()) codes.push_back(pc::ReadKey());
        return codes;
    }
    bool Exists(const char* name) const { return std::filesystem::exists(folder_.Path() + "/" + name); }

    pctest::TempFolder folder_;
    std::filesystem::path previous_;
    std::unique_ptr<Display> display_;
};

TEST_F(WindowDisplayTest, KeysReachThePcAsItsCodes) {
    PushText("+");
    PushText("*/1");
    PushKeyDown(SDL_SCANCODE_EQUALS, KMOD_SHIFT);  // its "+" came as text already
    PushKeyDown(SDL_SCANCODE_UP, 0);
    PushKeyDown(SDL_SCANCODE_UP, 0, true);  // held: the typematic repeats it
    PushKeyDown(SDL_SCANCODE_ESCAPE, 0);
    PushKeyDown(SDL_SCANCODE_F10, 0);
    PushText("\xC3\xA9");
    display_->WaitForInput(1);
    EXPECT_EQ(BufferedCodes(), (std::vector<int>{'+', '*', '/', '1', 0, 72, 0, 72, 27, 0, 68, 130}));
}

TEST_F(WindowDisplayTest, HostKeysTakeScreenshotsAndNeverReachThePc) {
    pc::BiosSetVideoMode(pc::Mode13h);
    pc::SegmentMemory(0xA000)[0] = 15;
    display_->Present(Why);
    PushKeyDown(SDL_SCANCODE_F12, 0);
    PushKeyDown(SDL_SCANCODE_F12, 0, true);  // a held F12 is one screenshot
    PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
    display_->WaitForInput(1);
    PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);  // and back to a window
    display_->WaitForInput(1);
    EXPECT_TRUE(BufferedCodes().empty());
    EXPECT_TRUE(Exists("nk3d-0001.png"));
    EXPECT_FALSE(Exists("nk3d-0002.png"));

    // A scripted F12 is the display's; other scripted keys are not.
    EXPECT_TRUE(display_->TakeHostKey(ScreenshotKey));
    EXPECT_TRUE(Exists("nk3d-0002.png"));
    EXPECT_FALSE(display_->TakeHostKey({0, 72}));
    EXPECT_FALSE(display_->TakeHostKey({27, 0}));
    EXPECT_FALSE(Exists("nk3d-0003.png"));
}

// Controls that write down what they are asked; on the credits they take
// only the keys that go back.
class ControlsSpy final : public PlayerControls {
public:
    bool Credits = false;
    std::vector<PlayerAction> Acted;
    std::vector<std::string> Told;
    bool Takes(PlayerAction action) const override {
        return !Credits || action == PlayerAction::Back || action == PlayerAction::Restart;
    }
    void Act(PlayerAction action) override { Acted.push_back(action); }
    void SeekTo(uint64_t) override {}
    PlayerStatus Status() const override { return {}; }
    std::optional<uint64_t> SceneStartMs(Scene) const override { return std::nullopt; }
    uint64_t LengthMs() const override { return 0; }
    void Tell(std::string message) override { Told.push_back(std::move(message)); }
};

TEST_F(WindowDisplayTest, ThePlayersKeysAreThePlayersAndOnTheCreditsOnlyThoseItTakes) {
    ControlsSpy spy;
    display_->UseControls(&spy);
    // Space comes as a key and as its text: one pause, nothing for the PC.
    PushKeyDown(SDL_SCANCODE_SPACE, 0);
    PushText(" ");
    PushKeyDown(SDL_SCANCODE_DOWN, 0);
    PushKeyDown(SDL_SCANCODE_DOWN, 0, true);  // a held Down steps on
    PushKeyDown(SDL_SCANCODE_LEFT, 0);
    PushKeyDown(SDL_SCANCODE_LEFT, 0, true);  // a held Left is one seek
    PushKeyDown(SDL_SCANCODE_PAUSE, 0);
    PushText("[]");
    PushKeyDown(SDL_SCANCODE_HOME, 0);
    PushText("+");  // the demo's own keys are the PC's
    display_->WaitForInput(1);
    using A = PlayerAction;
    EXPECT_EQ(spy.Acted,
              (std::vector<A>{A::Pause, A::Step, A::Step, A::Back, A::Pause, A::Slower, A::Faster, A::Restart}));
    EXPECT_EQ(BufferedCodes(), std::vector<int>{'+'});
    // The credits: Space, Down and ] end them as any key; Left is the player's.
    spy.Credits = true;
    spy.Acted.clear();
    PushKeyDown(SDL_SCANCODE_SPACE, 0);
    PushText(" ");
    PushKeyDown(SDL_SCANCODE_DOWN, 0);
    PushText("]");
    PushKeyDown(SDL_SCANCODE_LEFT, 0);
    display_->WaitForInput(1);
    EXPECT_EQ(spy.Acted, std::vector<A>{A::Back});
    EXPECT_EQ(BufferedCodes(), (std::vector<int>{' ', 0, 80, ']'}));
    // A scripted key of the player's acts, and F12 says what it saved.
    spy.Credits = false;
    spy.Acted.clear();
    EXPECT_TRUE(display_->TakeHostKey(pc::key::Char(']')));
    EXPECT_TRUE(display_->TakeHostKey(ScreenshotKey));
    EXPECT_EQ(spy.Acted, std::vector<A>{A::Faster});
    EXPECT_EQ(spy.Told, std::vector<std::string>{"saved nk3d-0001.png"});
    display_->UseControls(nullptr);
}

TEST_F(WindowDisplayTest, ClosingTheWindowHaltsTheProgramOnce) {
    PushQuit();
    try {
        display_->WaitForInput(1);
        FAIL() << "closing the window did not end the program";
    } catch (const pc::ProgramEnd& end) {
        EXPECT_EQ(end.ExitCode, 0);
    }
    // The program is ending already: the exit procedures' checkpoints go on.
    PushQuit();
    EXPECT_NO_THROW(display_->WaitForInput(1));
    EXPECT_NO_THROW(display_->Present(Why));
}

TEST_F(WindowDisplayTest, PresentsBothModesAndWaits) {
    display_->Present(Why);  // text mode at power-on
    pc::BiosSetVideoMode(pc::Mode13h);
    uint8_t* window = pc::SegmentMemory(0xA000);
    for (int i = 0; i < 320; ++i) window[i * 201 % 64000] = uint8_t(i);
    display_->Present(Why);
    display_->Present(Why);  // unchanged: nothing to draw
    pc::SetTextMode(3);
    display_->Present(Why);
    display_->WaitForInput(30);  // the blinking cursor drawn while nothing comes
    EXPECT_TRUE(BufferedCodes().empty());
}

}  // namespace
