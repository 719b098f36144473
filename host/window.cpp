// The window display: the PC's screen in an SDL window, mode 13h stretched
// to 4:3 with sharp, even pixels; the PC's keyboard from the window's keys.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/display.h"
#include "host/font.h"
#include "host/picture.h"
#include "host/window_keys.h"
#include "host/window_layout.h"
#include "host/window_screenshot.h"
#include "platform/pc.h"

namespace {

constexpr const char* Title = "NK3D0720aD - Norvik3D vers 0.720alfa DEMO1";

constexpr int GraphicsWidth = 320, GraphicsHeight = 200;
constexpr int TextWidth = pc::TextColumns * GlyphWidth, TextHeight = pc::TextRows * GlyphHeight;

// The PC's text cursor: an underline on the cell's last rows but one, as the
// VGA BIOS sets it for 16-line characters, blinking about twice a second.
constexpr int CursorFirstRow = 13, CursorLastRow = 14;
constexpr uint64_t CursorHalfPeriodMs = 250;

// Events are taken at most this often: the demo tests the keyboard far more
// often than anyone types.
constexpr uint64_t PollIntervalMs = 1;

// Larger intermediate pictures only cost time: a 4K screen is covered.
constexpr int MaxUpscaledSide = 4096;

struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;

// One line, whatever SDL's message holds.
std::string OneLine(std::string message) {
    for (char& c : message) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return message;
}

bool DisplayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// SDL's video subsystem for as long as the window lives.
class VideoSubsystem {
public:
    VideoSubsystem() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw HostError(OneLine(std::string("nk3d: cannot open a window: ") + SDL_GetError()));
    }
    ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

[[noreturn]] void Fail(const char* what) {
    throw HostError(OneLine(std::string("nk3d: cannot open a window: ") + what + ": " + SDL_GetError()));
}

// What the screen showed at the last drawing, to draw again only on a change.
struct ShownScreen {
    bool Valid = false;
    uint8_t Mode = 0;
    uint8_t Window[pc::VisibleBytes];
    uint8_t Dac[256][3];
    uint8_t Cells[pc::TextRows][pc::TextColumns][2];
    int CursorRow = 0, CursorColumn = 0;
};

class WindowDisplay final : public Display {
public:
    explicit WindowDisplay(const Options& options);

    void Present() override;
    void Poll() override;
    void WaitForInput(uint32_t milliseconds) override;
    bool TakeHostKey(pc::Keystroke key) override;

private:
    bool ScreenChanged();
    void Draw(bool cursorOn);
    void Upload(SDL_Texture* texture, bool cursorOn);
    void Render(SDL_Texture* source, Extent sourceExtent);
    void Handle(const SDL_Event& event);
    void TakeScreenshot();
    void ToggleFullscreen();
    static bool CursorOn(uint64_t ms) { return (ms / CursorHalfPeriodMs) % 2 == 0; }

    VideoSubsystem Video_;
    bool NoAspect_;
    WindowHandle Window_;
    RendererHandle Renderer_;
    TextureHandle Graphics_;   // 320 x 200, streaming
    TextureHandle Text_;       // 640 x 400, streaming
    TextureHandle Upscaled_;   // the whole-number upscale, a render target
    Extent UpscaledExtent_{};  // of Upscaled_
    bool Targets_ = false;     // the renderer can draw into textures
    int MaxFactor_ = 1;        // of the whole-number upscale, for the renderer's texture limit
    Picture Picture_;          // what the screen shows, captured at the last change
    Picture Screenshot_;       // captured at the moment F12 comes
    std::unique_ptr<ShownScreen> Shown_ = std::make_unique<ShownScreen>();
    uint32_t Argb_[256]{};     // the picture's palette as texture pixels
    bool Dirty_ = true;        // the window must be drawn again (resized, exposed)
    bool ShownCursor_ = false; // the cursor's blink phase last drawn
    bool Closed_ = false;      // the window was closed: the program has been ended
    uint64_t LastPoll_ = 0;    // SDL ticks of the last event pass
};

WindowDisplay::WindowDisplay(const Options& options) : NoAspect_(options.NoAspect) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 640, 480};
    const int scale = ChooseScale(options.Scale, {usable.w, usable.h}, NoAspect_);
    const Extent size = WindowExtent(scale, NoAspect_);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    Window_.reset(SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.W, size.H, flags));
    if (!Window_) Fail("SDL_CreateWindow");
    const Extent smallest = LogicalExtent(NoAspect_);
    SDL_SetWindowMinimumSize(Window_.get(), smallest.W, smallest.H);

    // No vertical sync: a present never holds the demo back by a frame; the
    // session keeps the rate at about 70 a second.
    Renderer_.reset(SDL_CreateRenderer(Window_.get(), -1, SDL_RENDERER_TARGETTEXTURE));
    if (!Renderer_) Renderer_.reset(SDL_CreateRenderer(Window_.get(), -1, 0));
    if (!Renderer_) Fail("SDL_CreateRenderer");
    Targets_ = SDL_RenderTargetSupported(Renderer_.get()) == SDL_TRUE;
    SDL_RendererInfo info;
    int maxSide = MaxUpscaledSide;
    if (SDL_GetRendererInfo(Renderer_.get(), &info) == 0) {
        if (info.max_texture_width > 0) maxSide = std::min(maxSide, info.max_texture_width);
        if (info.max_texture_height > 0) maxSide = std::min(maxSide, info.max_texture_height);
    }
    MaxFactor_ = std::max(1, maxSide / TextWidth);  // the larger source bounds both

    Graphics_.reset(SDL_CreateTexture(Renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      GraphicsWidth, GraphicsHeight));
    Text_.reset(SDL_CreateTexture(Renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  TextWidth, TextHeight));
    if (!Graphics_ || !Text_) Fail("SDL_CreateTexture");
    // The PC's pixels are never smoothed on their way to the whole-number upscale.
    SDL_SetTextureScaleMode(Graphics_.get(), SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(Text_.get(), SDL_ScaleModeNearest);

    SDL_StartTextInput();
    Picture_.Pixels.reserve(size_t(TextWidth) * TextHeight);
    Screenshot_.Pixels.reserve(size_t(TextWidth) * TextHeight);
    // The first picture goes up at once: the window never shows garbage.
    Present();
}

bool WindowDisplay::ScreenChanged() {
    ShownScreen& shown = *Shown_;
    const uint8_t mode = pc::Vga.Mode;
    bool changed = !shown.Valid || shown.Mode != mode;
    if (mode == pc::Mode13h) {
        if (changed || std::memcmp(shown.Window, pc::Vga.Window, pc::VisibleBytes) != 0 ||
            std::memcmp(shown.Dac, pc::Vga.Dac, sizeof shown.Dac) != 0) {
            std::memcpy(shown.Window, pc::Vga.Window, pc::VisibleBytes);
            std::memcpy(shown.Dac, pc::Vga.Dac, sizeof shown.Dac);
            changed = true;
        }
    } else {
        if (changed || std::memcmp(shown.Cells, pc::Console.Cells, sizeof shown.Cells) != 0 ||
            shown.CursorRow != pc::Console.CursorRow || shown.CursorColumn != pc::Console.CursorColumn) {
            std::memcpy(shown.Cells, pc::Console.Cells, sizeof shown.Cells);
            shown.CursorRow = pc::Console.CursorRow;
            shown.CursorColumn = pc::Console.CursorColumn;
            changed = true;
        }
    }
    shown.Valid = true;
    shown.Mode = mode;
    return changed;
}

void WindowDisplay::Present() {
    const bool changed = ScreenChanged();
    const bool cursorOn = pc::Vga.Mode != pc::Mode13h && CursorOn(SDL_GetTicks64());
    if (!changed && !Dirty_ && cursorOn == ShownCursor_) return;
    if (changed) CapturePicture(Picture_);
    Draw(cursorOn);
}

void WindowDisplay::Draw(bool cursorOn) {
    SDL_Texture* source = Picture_.Text ? Text_.get() : Graphics_.get();
    Upload(source, cursorOn);
    Render(source, {Picture_.Width, Picture_.Height});
    ShownCursor_ = cursorOn;
    Dirty_ = false;
}

void WindowDisplay::Upload(SDL_Texture* texture, bool cursorOn) {
    for (int i = 0; i < 256; ++i) {
        const Rgb& c = Picture_.Palette[size_t(i)];
        Argb_[i] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    const uint8_t* in = Picture_.Pixels.data();
    for (int y = 0; y < Picture_.Height; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
        for (int x = 0; x < Picture_.Width; ++x) out[x] = Argb_[*in++];
    }
    // The blinking cursor is the window's, not part of the PC's picture.
    const int row = pc::Console.CursorRow, column = pc::Console.CursorColumn;
    if (Picture_.Text && cursorOn && row >= 0 && row < pc::TextRows && column >= 0 && column < pc::TextColumns) {
        const uint32_t colour = Argb_[pc::Console.Cells[row][column][1] & 0x0F];
        for (int y = CursorFirstRow; y <= CursorLastRow; ++y) {
            uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                        size_t(row * GlyphHeight + y) * size_t(pitch)) +
                            column * GlyphWidth;
            for (int x = 0; x < GlyphWidth; ++x) out[x] = colour;
        }
    }
    SDL_UnlockTexture(texture);
}

void WindowDisplay::Render(SDL_Texture* source, Extent sourceExtent) {
    SDL_Renderer* renderer = Renderer_.get();
    int outputW = 0, outputH = 0;
    if (SDL_GetRendererOutputSize(renderer, &outputW, &outputH) != 0) return;
    const Placement place = PicturePlacement({outputW, outputH}, NoAspect_);
    const SDL_Rect target{place.X, place.Y, place.W, place.H};
    const Extent upscaled = UpscaledExtent(sourceExtent, {place.W, place.H}, MaxFactor_);

    SDL_Texture* last = source;  // what is stretched onto the window
    bool smooth = true;
    if (upscaled == Extent{place.W, place.H}) {
        smooth = false;  // a whole multiple: the nearest-pixel copy is already exact
    } else if (Targets_ && !(upscaled == sourceExtent)) {
        if (!Upscaled_ || !(UpscaledExtent_ == upscaled)) {
            Upscaled_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                              upscaled.W, upscaled.H));
            UpscaledExtent_ = upscaled;
            if (Upscaled_) SDL_SetTextureScaleMode(Upscaled_.get(), SDL_ScaleModeLinear);
        }
        if (Upscaled_ && SDL_SetRenderTarget(renderer, Upscaled_.get()) == 0) {
            SDL_RenderCopy(renderer, source, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            last = Upscaled_.get();
        }
    }
    // Smoothing only on the last, fractional step; the source itself keeps
    // its nearest-pixel mode for the upscale.
    if (last == source) SDL_SetTextureScaleMode(source, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, last, nullptr, &target);
    SDL_RenderPresent(renderer);
    if (last == source) SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
}

void WindowDisplay::Poll() {
    const uint64_t now = SDL_GetTicks64();
    if (now - LastPoll_ < PollIntervalMs) return;
    LastPoll_ = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void WindowDisplay::WaitForInput(uint32_t milliseconds) {
    // Woken early for the cursor's next blink, which nobody else would draw.
    uint32_t wait = milliseconds;
    if (pc::Vga.Mode != pc::Mode13h) {
        const uint64_t now = SDL_GetTicks64();
        const uint64_t untilBlink = CursorHalfPeriodMs - now % CursorHalfPeriodMs;
        if (untilBlink < wait) wait = uint32_t(untilBlink);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(wait))) {
        Handle(event);
        while (SDL_PollEvent(&event)) Handle(event);
    }
    LastPoll_ = SDL_GetTicks64();
    Present();
}

bool WindowDisplay::TakeHostKey(pc::Keystroke key) {
    if (key.Char != ScreenshotKey.Char || key.Scan != ScreenshotKey.Scan) return false;
    TakeScreenshot();
    return true;
}

void WindowDisplay::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window ends the program at once; the exit procedures run.
        if (!Closed_) {
            Closed_ = true;
            pc::Halt(0);
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && !Closed_) {
            Closed_ = true;
            pc::Halt(0);
        }
        Dirty_ = true;  // resized, exposed, shown: draw again
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        Upscaled_.reset();
        Shown_->Valid = false;
        Dirty_ = true;
        break;
    case SDL_KEYDOWN: {
        const WindowKey key = KeyForKeyDown(event.key.keysym.scancode, event.key.keysym.mod);
        switch (key.Action) {
        case WindowKeyAction::PcKey: pc::PressKey(key.Key); break;  // repeats too, as the PC's typematic
        case WindowKeyAction::Screenshot:
            if (!event.key.repeat) TakeScreenshot();
            break;
        case WindowKeyAction::ToggleFullscreen:
            if (!event.key.repeat) ToggleFullscreen();
            break;
        case WindowKeyAction::None: break;
        }
        break;
    }
    case SDL_TEXTINPUT: {
        const char* text = event.text.text;
        pc::Keystroke key{0, 0};
        while (*text) {
            if (KeyForText(text, key)) pc::PressKey(key);
        }
        break;
    }
    default: break;
    }
}

void WindowDisplay::TakeScreenshot() {
    CapturePicture(Screenshot_);
    std::string error;
    if (SaveScreenshot("", Screenshot_, error).empty()) {
        std::fprintf(stderr, "nk3d: screenshot not saved: %s\n", error.c_str());
        std::fflush(stderr);
    }
}

void WindowDisplay::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(Window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Dirty_ = true;
}

}  // namespace

bool GraphicalDisplayReachable() {
    if (!DisplayNamed()) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::unique_ptr<Display> OpenWindowDisplay(const Options& options) {
    return std::make_unique<WindowDisplay>(options);
}
