// The page's display. The picture is made here, RGBA through the DAC (or the
// text screen in the console font), and handed to the page's script, which
// puts it on the canvas when the browser next paints; the browser scales
// it. A browser page cannot block: every wait of the PC in real time sleeps
// through the page (library.js), which unwinds the program (Asyncify), lets
// the browser run for the time and comes back. The page offers the player:
// its bar and the window's keys drive the same core, and the page shows
// what the window's status line says.
#include "host/web/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/player.h"
#include "host/run_file.h"
#include "host/screen/font.h"
#include "host/screen/picture.h"
#include "host/screen/screen_state.h"
#include "host/web/web_keys.h"
#include "platform/host.h"
#include "platform/keys.h"

// The page's side, in library.js.
extern "C" {
// The picture of width x height RGBA pixels at rgba; only the rows from
// firstRow to lastRow (inclusive) differ from the last one handed over
// at that size.
void nk3d_page_show(const uint32_t* rgba, int width, int height, int firstRow, int lastRow);
// The oldest input not yet taken: 0 when none; a key press, its
// KeyboardEvent.key into key and 1 + Ctrl 2 + Alt 4 + Meta 8 + held down 16;
// or one of the page's controls (PageControl), its name into key and its
// number into value, and 32.
int nk3d_page_next_input(char* key, int size, double* value);
void nk3d_page_screenshot();
// Gives the browser its turn for the milliseconds (0: one turn, no longer).
void nk3d_page_sleep(uint32_t milliseconds);
// The same, ended early by a key pressed on the page.
void nk3d_page_wait_for_input(uint32_t milliseconds);
// Whether the program waits for a key with none waiting (the credits): the
// page then offers touch screens a key to press.
void nk3d_page_waiting_for_key(int waiting);
// What the player's status line says: the PC's time, the scene, the speed
// in quarters, 1 paused + 2 a run file plays + 4 waiting for a key, and the
// player's last message while it is fresh.
void nk3d_page_player(double ms, int scene, int quarters, int flags, const char* message);
// Where each scene began in the run so far (-1: not yet), and how long the
// run lasts when that is known (a run file; else 0).
void nk3d_page_scenes(double surface, double terrain, double rings, double aircraft, double logo, double credits,
                      double length);
// A run file to save: size bytes at bytes.
void nk3d_page_save_run(const char* bytes, int size);
}

namespace {

// The PC's text cursor: an underline on the cell's last rows but one, as the
// VGA BIOS sets it for 16-line characters, blinking about twice a second;
// the window draws the same.
constexpr int CursorFirstRow = 13, CursorLastRow = 14;
constexpr double CursorHalfPeriodMs = 250;

// In virtual time nothing waits: the browser is given its turn at most this
// often, to show the picture and take input, and no more.
constexpr double VirtualTimeYieldMs = 30;

constexpr int KeyTextBytes = 32;  // a key's value: a name such as "ArrowDown" or one character

// The player's time as the page is told it: in tenths, as the status line
// shows it.
constexpr uint64_t StatusStepMs = 100;

// The page's bar: the player's actions by name, and the controls of its own.
struct NamedAction {
    std::string_view Name;
    PlayerAction Action;
};
constexpr NamedAction BarActions[] = {
    {"pause", PlayerAction::Pause},
    {"step", PlayerAction::Step},
    {"back", PlayerAction::Back},
    {"forward", PlayerAction::Forward},
    {"previous-scene", PlayerAction::PreviousScene},
    {"next-scene", PlayerAction::NextScene},
    {"restart", PlayerAction::Restart},
    {"slower", PlayerAction::Slower},
    {"faster", PlayerAction::Faster},
};

// Where the player starts a play (t= in the page's query), taken by the
// display of the next play.
uint64_t StartAtMs = 0;

// The picture as the page is handed it, kept so that a picture that differs
// from the last only in a few rows (the blinking cursor) is handed over as
// those rows. The cursor is drawn into the RGBA picture alone.
struct PagePicture {
    Picture Indexed;
    uint32_t Palette[256];  // RGBA in memory order
    std::vector<uint32_t> Rgba;
    int Width = 0, Height = 0;
};
PagePicture Shown;

bool CursorOn(double nowMs) { return static_cast<uint64_t>(nowMs / CursorHalfPeriodMs) % 2 == 0; }

// Hands the page rows first to last of the picture when first <= last.
void HandOver(int first, int last) {
    if (first <= last) nk3d_page_show(Shown.Rgba.data(), Shown.Width, Shown.Height, first, last);
}

// The text cursor's rows of the last picture, on (the cell's colour) or off
// (the character's own pixels); the first and last row that changed into
// first and last.
void DrawCursor(bool on, int& first, int& last) {
    const int row = pc::Console.CursorRow, column = pc::Console.CursorColumn;
    if (!Shown.Indexed.Text || row < 0 || row >= pc::TextRows || column < 0 || column >= pc::TextColumns) return;
    const uint32_t colour = Shown.Palette[pc::Console.Cells[row][column][1] & 0x0F];
    const size_t width = size_t(Shown.Width);
    for (int y = row * GlyphHeight + CursorFirstRow; y <= row * GlyphHeight + CursorLastRow; ++y) {
        const size_t at = size_t(y) * width + size_t(column) * GlyphWidth;
        for (size_t x = at; x < at + GlyphWidth; ++x) {
            const uint32_t pixel = on ? colour : Shown.Palette[Shown.Indexed.Pixels[x]];
            if (Shown.Rgba[x] == pixel) continue;
            Shown.Rgba[x] = pixel;
            first = std::min(first, y);
            last = std::max(last, y);
        }
    }
}

// The PC's screen through the palette (and the cursor, when on) to the
// page: every row, or (changedRows) only those that differ from the last.
void ShowScreen(bool cursorOn, bool changedRows) {
    Picture& picture = Shown.Indexed;
    CapturePicture(picture);
    for (size_t i = 0; i < 256; ++i) {
        const Rgb& c = picture.Palette[i];
        Shown.Palette[i] = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | 0xFF000000u;
    }
    const bool sameSize = changedRows && Shown.Width == picture.Width && Shown.Height == picture.Height;
    Shown.Width = picture.Width;
    Shown.Height = picture.Height;
    Shown.Rgba.resize(picture.Pixels.size());
    int first = picture.Height, last = -1;
    const size_t width = size_t(picture.Width);
    for (int y = 0; y < picture.Height; ++y) {
        const uint8_t* in = picture.Pixels.data() + size_t(y) * width;
        uint32_t* out = Shown.Rgba.data() + size_t(y) * width;
        bool changed = !sameSize;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t pixel = Shown.Palette[in[x]];
            changed |= out[x] != pixel;
            out[x] = pixel;
        }
        if (changed) {
            first = std::min(first, y);
            last = y;
        }
    }
    if (cursorOn) DrawCursor(true, first, last);
    HandOver(first, last);
}

// The last picture with the cursor turned on or off.
void ShowCursor(bool on) {
    int first = Shown.Height, last = -1;
    DrawCursor(on, first, last);
    HandOver(first, last);
}

// What the page was told of the player last.
struct ToldStatus {
    uint64_t Tenths = 0;
    int Scene = 0;
    unsigned Quarters = 0;
    int Flags = 0;
    std::string Message;
    bool operator==(const ToldStatus&) const = default;
};
struct ToldScenes {
    std::array<double, SceneCount> Ms{};
    double Length = 0;
    bool operator==(const ToldScenes&) const = default;
};

class PageDisplay final : public Display {
public:
    PageDisplay(bool virtualTime, const std::string& dataFolder)
        : VirtualTime_(virtualTime), Data_(MarkDataFiles(dataFolder)), StartMs_(StartAtMs) {
        StartAtMs = 0;
        Watch_.Changed();
        ShowScreen(false, false);
    }
    ~PageDisplay() override {
        if (WaitingForKey_) nk3d_page_waiting_for_key(0);
    }

    bool Present(std::string& why) override;
    void Poll() override;
    void WaitForInput(uint32_t milliseconds) override;
    bool TakeHostKey(pc::Keystroke key) override;
    void Pause(uint32_t milliseconds) override { nk3d_page_sleep(milliseconds); }
    bool OffersPlayer() const override { return true; }
    void Idle(uint32_t milliseconds) override;
    void Hold(uint32_t milliseconds) override;

private:
    void Show(bool cursorOn);
    void TakeScreenshot();
    // Input for up to ms, woken by the page at once, and early for the
    // cursor's next blink.
    void Wait(uint32_t milliseconds);
    // The player takes the key if it is one of its own now: true when it did.
    bool TakenByPlayer(std::optional<PlayerAction> action, bool repeat);
    void Control(std::string_view name, double value);
    // Tells the page what the player's status line says, when it changed.
    void TellPage();

    bool VirtualTime_;
    std::vector<DataFileMark> Data_;  // the data files as the run found them, for a saved run
    uint64_t StartMs_;                // where the player is sent first (0: nowhere)
    ScreenWatch Watch_{{.TextPalette = false, .Cursor = true}};
    bool ShownCursor_ = false;     // the text cursor was drawn into the last picture
    double LastYield_ = 0;         // virtual time: emscripten_get_now of the last turn given
    bool InWait_ = false;          // inside WaitForInput
    bool WaitingForKey_ = false;   // the page has been told the program waits for a key
    uint64_t WaitFromMs_ = 0;      // the PC's time as its key read began to wait
    uint64_t WaitCheckpoint_ = 0;  // and the checkpoints passed until then
    std::optional<ToldStatus> Told_;
    std::optional<ToldScenes> ToldScenes_;
};

bool PageDisplay::Present(std::string&) {
    // Past a key read's wait the program goes on (a checkpoint has passed
    // since): no key is waited for now.
    if (WaitingForKey_ && !InWait_ && pc::Stats.Checkpoints != WaitCheckpoint_) {
        WaitingForKey_ = false;
        nk3d_page_waiting_for_key(0);
    }
    // The player is sent where the page's query starts it, once.
    if (StartMs_ > 0 && Controls_ != nullptr) {
        Controls_->SeekTo(StartMs_);
        StartMs_ = 0;
    }
    TellPage();
    const double now = emscripten_get_now();
    const bool cursorOn = pc::InTextMode() && CursorOn(now);
    if (Watch_.Changed()) {
        Show(cursorOn);
    } else if (cursorOn != ShownCursor_) {
        // The same screen: only the cursor's rows change.
        ShowCursor(cursorOn);
        ShownCursor_ = cursorOn;
    }
    if (VirtualTime_ && now - LastYield_ >= VirtualTimeYieldMs) {
        nk3d_page_sleep(0);
        LastYield_ = emscripten_get_now();
    }
    return true;
}

void PageDisplay::Show(bool cursorOn) {
    ShowScreen(cursorOn, true);
    ShownCursor_ = cursorOn;
}

void PageDisplay::Poll() {
    char key[KeyTextBytes];
    double value = 0;
    for (int flags; (flags = nk3d_page_next_input(key, KeyTextBytes, &value)) != 0;) {
        if (flags & 32) {
            Control(key, value);
            continue;
        }
        const WebKey action = KeyForKeyEvent(key, flags & 2, flags & 4, flags & 8);
        if (TakenByPlayer(PlayerActionForKeyEvent(key, action), flags & 16)) continue;
        if (action.Action == WebKeyAction::PcKey) pc::PressKey(action.Key);
        if (action.Action == WebKeyAction::Screenshot && !(flags & 16)) TakeScreenshot();
    }
    TellPage();
}

bool PageDisplay::TakenByPlayer(std::optional<PlayerAction> action, bool repeat) {
    if (Controls_ == nullptr || !action || !Controls_->Takes(*action)) return false;
    // Held down, only a step goes on: every other action once a press.
    if (!repeat || *action == PlayerAction::Step) Controls_->Act(*action);
    return true;
}

// A control of the page's bar, or of its script (a run file given it, a run to save).
void PageDisplay::Control(std::string_view name, double value) {
    if (name == "quit") {
        // As closing the window: the program ends at once, its exit
        // procedures run (another play follows: a run file given the page).
        pc::Halt(0);
    }
    if (name == "save-run") {
        const std::string bytes = EncodeRunFile(RunSoFar(Data_));
        nk3d_page_save_run(bytes.data(), static_cast<int>(bytes.size()));
        return;
    }
    if (name == "screenshot") {
        TakeScreenshot();
        return;
    }
    if (Controls_ == nullptr) return;
    if (name == "seek") {
        Controls_->SeekTo(value > 0 ? static_cast<uint64_t>(value) : 0);
        return;
    }
    if (name == "speed") {
        // One step of the player's at a time, as [ and ] go, to the speed asked.
        const unsigned quarters = value > 0 ? static_cast<unsigned>(value) : 0;
        for (int steps = 0; steps < 8 && Controls_->Takes(PlayerAction::Faster); ++steps) {
            const unsigned at = Controls_->Status().Quarters;
            if (at == quarters) break;
            Controls_->Act(at < quarters ? PlayerAction::Faster : PlayerAction::Slower);
        }
        return;
    }
    // What the player does not take now (a pause on the credits, which wait
    // for a key) the bar does not do either.
    for (const NamedAction& named : BarActions) {
        if (named.Name == name && Controls_->Takes(named.Action)) Controls_->Act(named.Action);
    }
}

void PageDisplay::TellPage() {
    if (Controls_ == nullptr) return;
    const PlayerStatus status = Controls_->Status();
    // A key read that waits: the PC's time stands where its wait began
    // (the program reads no clock until a key comes), and so does the bar.
    const uint64_t ms = WaitingForKey_ ? WaitFromMs_ : status.Ms;
    ToldStatus now{ms / StatusStepMs, static_cast<int>(status.Where), status.Quarters,
                   (status.Paused ? 1 : 0) | (status.Replaying ? 2 : 0) | (WaitingForKey_ ? 4 : 0), status.Message};
    if (now != Told_) {
        Told_ = now;
        nk3d_page_player(static_cast<double>(now.Tenths * StatusStepMs), now.Scene, static_cast<int>(now.Quarters),
                         now.Flags, now.Message.c_str());
    }
    ToldScenes scenes;
    for (int s = 0; s < SceneCount; ++s) {
        const std::optional<uint64_t> start = Controls_->SceneStartMs(Scene(s));
        scenes.Ms[size_t(s)] = start ? static_cast<double>(*start) : -1;
    }
    scenes.Length = static_cast<double>(Controls_->LengthMs());
    if (scenes != ToldScenes_) {
        ToldScenes_ = scenes;
        const auto& m = scenes.Ms;
        nk3d_page_scenes(m[0], m[1], m[2], m[3], m[4], m[5], scenes.Length);
    }
}

void PageDisplay::Wait(uint32_t milliseconds) {
    // Woken by the page at once, else when the slice is over (the cursor's next blink).
    const double toBlink = CursorHalfPeriodMs - std::fmod(emscripten_get_now(), CursorHalfPeriodMs);
    const uint32_t slice = pc::InTextMode() ? std::min(milliseconds, static_cast<uint32_t>(toBlink) + 1) : milliseconds;
    nk3d_page_wait_for_input(slice);
    Poll();
}

void PageDisplay::WaitForInput(uint32_t milliseconds) {
    std::string why;
    // The key read waits in slices: its wait began at the first.
    if (!WaitingForKey_) {
        WaitFromMs_ = pc::MillisecondsSinceStart();
        WaitCheckpoint_ = pc::Stats.Checkpoints;
    }
    InWait_ = true;
    Present(why);
    if (!WaitingForKey_) {
        WaitingForKey_ = true;
        nk3d_page_waiting_for_key(1);
        TellPage();
    }
    Wait(milliseconds);
    Present(why);
    InWait_ = false;
}

void PageDisplay::Idle(uint32_t milliseconds) {
    // The paced picture that is not due yet stays behind: the page's picture
    // is left as it is.
    nk3d_page_wait_for_input(milliseconds);
    Poll();
}

void PageDisplay::Hold(uint32_t milliseconds) {
    // Paused: the picture was shown just now; the cursor still blinks.
    Wait(milliseconds);
}

bool PageDisplay::TakeHostKey(pc::Keystroke key) {
    if (key.Char != 0 || key.Scan != pc::key::F12) return false;  // the window's screenshot key too
    TakeScreenshot();
    return true;
}

// The screenshot is the PC's picture as it is at the key, not the last one shown.
void PageDisplay::TakeScreenshot() {
    Show(false);
    nk3d_page_screenshot();
}

}  // namespace

std::unique_ptr<Display> OpenPageDisplay(const Options& options) {
    return std::make_unique<PageDisplay>(options.VirtualTime, options.DataFolder);
}

void StartPageAt(uint64_t ms) { StartAtMs = ms; }

void ShowScreenOnPage() { ShowScreen(false, false); }
