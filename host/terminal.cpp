// The terminal display: the PC's screen drawn in the terminal nk3d runs in,
// its keys read from it. The terminal is given back as it was found on
// every way out: the normal end, a run-time error, Ctrl+C, and the signals
// that end a program run from a terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <tickit.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "host/display.h"
#include "host/picture.h"
#include "host/record_capture.h"
#include "host/terminal_graphics.h"
#include "host/terminal_keys.h"
#include "host/terminal_screen.h"

extern char** environ;

namespace {

// Entering: the alternate screen, no cursor, no line wrap (the last column
// of the last row must not scroll), the screen cleared.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// Leaving: a frame cut short is ended, colours, cursor and wrap back, the
// normal screen back.
constexpr char LeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
// A frame is drawn between these, so terminals that know them show it whole.
constexpr char BeginFrame[] = "\x1b[?2026h";
constexpr char EndFrame[] = "\x1b[?2026l";

// The signals that end a program run from a terminal, and the faults; each
// gives the terminal back first.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// What the signal handlers need to give the terminal back, kept where they
// reach it without locks or allocation. One terminal display at a time.
struct Restore {
    volatile sig_atomic_t Active = 0;      // the terminal is in our modes
    struct termios Saved {};               // the modes it was found in
    int SavedStderr = -1;                  // the real standard error while ours is kept aside
    int KeptStderr = -1;                   // what was written to standard error meanwhile
    struct sigaction Old[std::size(EndingSignals)] {};
    struct sigaction OldInterrupt {}, OldStop {}, OldResize {};
} Terminal;

// Set by the handlers, read by the display.
volatile sig_atomic_t QuitRequested = 0;  // Ctrl+C (or SIGINT from outside)
volatile sig_atomic_t Resized = 1;        // the size must be read again and all drawn anew

// Async-signal-safe: write(2) and poll(2) only.
bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd wait{fd, POLLOUT, 0};
                poll(&wait, 1, 100);
                continue;
            }
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

void RawModes() {
    struct termios raw = Terminal.Saved;
    // Keys one by one, unechoed; Ctrl+C, Ctrl+Z and Ctrl+S come as keys.
    raw.c_iflag &= tcflag_t(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
    raw.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Standard error comes back, and what was written to it meanwhile (a
// run-time error's line) is shown where it can be read. Async-signal-safe.
void GiveBackStderr() {
    if (Terminal.SavedStderr < 0) return;
    dup2(Terminal.SavedStderr, STDERR_FILENO);
    close(Terminal.SavedStderr);
    Terminal.SavedStderr = -1;
    char buffer[4096];
    if (lseek(Terminal.KeptStderr, 0, SEEK_SET) == 0) {
        for (ssize_t n; (n = read(Terminal.KeptStderr, buffer, sizeof buffer)) > 0;)
            WriteAll(STDERR_FILENO, buffer, size_t(n));
    }
    close(Terminal.KeptStderr);
    Terminal.KeptStderr = -1;
}

// The terminal back in the modes it was found in. Async-signal-safe.
void GiveBackModes() {
    if (!Terminal.Active) return;
    Terminal.Active = 0;
    WriteAll(STDOUT_FILENO, LeaveSequence, sizeof LeaveSequence - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.Saved);
}

void OnEndingSignal(int signal) {
    GiveBackModes();
    GiveBackStderr();
    // Then the signal does what it would have done without us.
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (EndingSignals[i] == signal) sigaction(signal, &Terminal.Old[i], nullptr);
    }
    if (signal == SIGINT) sigaction(SIGINT, &Terminal.OldInterrupt, nullptr);
    raise(signal);
}

void OnInterrupt(int signal) {
    // The first asks the program to end as Ctrl+C does; a second insists.
    if (QuitRequested) OnEndingSignal(signal);
    QuitRequested = 1;
}

void OnResize(int) { Resized = 1; }

void OnStop(int) {
    const int savedErrno = errno;
    const bool active = Terminal.Active;
    GiveBackModes();
    // Stop for real, with the terminal as the shell expects it.
    struct sigaction stop {}, ours {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    // Continued: our modes again, and everything drawn anew.
    sigaction(SIGTSTP, &ours, nullptr);
    if (active) {
        RawModes();
        WriteAll(STDOUT_FILENO, EnterSequence, sizeof EnterSequence - 1);
        Terminal.Active = 1;
    }
    Resized = 1;
    errno = savedErrno;
}

// A program that ends without unwinding (exit from anywhere) still gives
// the terminal back.
void GiveBackAtExit() {
    GiveBackModes();
    GiveBackStderr();
}

void Install(int signal, void (*handler)(int), struct sigaction* old) {
    sigaction(signal, nullptr, old);
    if (old->sa_handler == SIG_IGN) return;  // ignored by whoever started us: it stays so
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, old);
}

// The signals that must not cut a frame's write in half.
sigset_t FrameSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP}) sigaddset(&set, signal);
    return set;
}

bool LocaleIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string lower = value;
        for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return true;  // no locale set: today's terminals speak UTF-8
}

bool TermUsable() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

class TerminalDisplay final : public Display {
public:
    TerminalDisplay();
    ~TerminalDisplay() override;
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    void Present() override;
    void Poll() override;
    void WaitForInput(uint32_t milliseconds) override;

private:
    static int OnKey(TickitTerm* term, TickitEventFlags flags, void* info, void* user);
    void ReadSize();
    void TakeInput(int timeoutMs);
    void Write(const std::string& bytes);

    TickitTerm* Keys_ = nullptr;        // parses the terminal's input into keys; draws nothing
    bool Utf8_ = LocaleIsUtf8();
    PicturePainter Painter_{environ, Utf8_};
    TerminalSize Size_;
    std::unique_ptr<ScreenState> Shown_ = std::make_unique<ScreenState>();  // what the terminal shows
    bool HasShown_ = false;
    int ShownCursorRow_ = -1, ShownCursorColumn_ = -1;
    Picture Picture_;                   // the mode 13h picture being drawn
    std::string Frame_;                 // one frame's output, written at once
    bool InputClosed_ = false;          // standard input ended: nothing more to read
};

TerminalDisplay::TerminalDisplay() {
    if (Terminal.Active) throw HostError("nk3d: the terminal is already in use by another display");
    if (tcgetattr(STDIN_FILENO, &Terminal.Saved) != 0)
        throw HostError(std::string("nk3d: cannot use the terminal: ") + std::strerror(errno));
    TickitTermBuilder builder{};
    builder.termtype = std::getenv("TERM");
    builder.open = TickitTermBuilder::TICKIT_NO_OPEN;
    Keys_ = tickit_term_build(&builder);
    if (Keys_ == nullptr) throw HostError("nk3d: cannot read keys from a terminal of type " + std::string(builder.termtype));
    tickit_term_set_utf8(Keys_, Utf8_);
    tickit_term_bind_event(Keys_, TICKIT_TERM_ON_KEY, TickitBindFlags(0), OnKey, this);
    Frame_.reserve(1 << 16);

    static bool atExitInstalled = false;
    if (!atExitInstalled) {
        std::atexit(GiveBackAtExit);
        atExitInstalled = true;
    }
    QuitRequested = 0;
    Resized = 1;
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        struct sigaction current {};
        sigaction(EndingSignals[i], nullptr, &current);
        Terminal.Old[i] = current;
        // An ignored signal stays ignored (nohup), and a fault handler
        // someone else installed (a sanitizer's) is left alone.
        const bool fault = EndingSignals[i] != SIGTERM && EndingSignals[i] != SIGHUP && EndingSignals[i] != SIGQUIT;
        if (current.sa_handler == SIG_IGN || (fault && current.sa_handler != SIG_DFL)) continue;
        Install(EndingSignals[i], OnEndingSignal, &Terminal.Old[i]);
    }
    Install(SIGINT, OnInterrupt, &Terminal.OldInterrupt);
    Install(SIGTSTP, OnStop, &Terminal.OldStop);
    Install(SIGWINCH, OnResize, &Terminal.OldResize);

    // What goes to standard error while the alternate screen is shown would
    // vanish with it: it is kept and shown once the terminal is given back.
    if (isatty(STDERR_FILENO)) {
        const int kept = memfd_create("nk3d-stderr", MFD_CLOEXEC);
        const int saved = kept >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
        if (kept >= 0 && saved >= 0 && dup2(kept, STDERR_FILENO) >= 0) {
            Terminal.KeptStderr = kept;
            Terminal.SavedStderr = saved;
        } else {
            if (kept >= 0) close(kept);
            if (saved >= 0) close(saved);
        }
    }

    RawModes();
    Terminal.Active = 1;
    WriteAll(STDOUT_FILENO, EnterSequence, sizeof EnterSequence - 1);
}

TerminalDisplay::~TerminalDisplay() {
    const sigset_t signals = FrameSignals();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &signals, &old);
    const bool text = HasShown_ && Shown_->Text;
    GiveBackModes();
    // A program that ends in text mode leaves its text in the terminal, as
    // it stayed on a DOS PC's screen.
    if (text) {
        Frame_.clear();
        AppendTextLines(Frame_, Shown_->Cells, Utf8_);
        WriteAll(STDOUT_FILENO, Frame_.data(), Frame_.size());
    }
    GiveBackStderr();
    for (size_t i = 0; i < std::size(EndingSignals); ++i) sigaction(EndingSignals[i], &Terminal.Old[i], nullptr);
    sigaction(SIGINT, &Terminal.OldInterrupt, nullptr);
    sigaction(SIGTSTP, &Terminal.OldStop, nullptr);
    sigaction(SIGWINCH, &Terminal.OldResize, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (Keys_ != nullptr) tickit_term_unref(Keys_);
}

int TerminalDisplay::OnKey(TickitTerm*, TickitEventFlags flags, void* info, void*) {
    if ((flags & TICKIT_EV_FIRE) == 0) return 0;
    const auto* event = static_cast<const TickitKeyEventInfo*>(info);
    const TerminalKey key = event->type == TICKIT_KEYEV_TEXT ? KeyForTerminalText(event->str)
                                                             : KeyForTerminalKey(event->str, event->mod);
    if (key.Action == TerminalKeyAction::PcKey) pc::PressKey(key.Key);
    if (key.Action == TerminalKeyAction::Quit) QuitRequested = 1;
    return 1;
}

void TerminalDisplay::ReadSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        Size_.Columns = size.ws_col;
        Size_.Rows = size.ws_row;
        Size_.CellWidth = size.ws_xpixel / size.ws_col;
        Size_.CellHeight = size.ws_ypixel / size.ws_row;
    }
}

void TerminalDisplay::Write(const std::string& bytes) {
    // In one write, and not cut in half by a signal that gives the terminal back.
    const sigset_t signals = FrameSignals();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &signals, &old);
    const bool written = WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
    const int error = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (!written) throw HostError(std::string("nk3d: cannot draw in the terminal: ") + std::strerror(error));
}

void TerminalDisplay::Present() {
    bool redraw = !HasShown_;
    if (Resized) {
        Resized = 0;
        ReadSize();
        redraw = true;
    }
    const bool text = pc::Vga.Mode != pc::Mode13h;
    const bool cursorMoved =
        text && (pc::Console.CursorRow != ShownCursorRow_ || pc::Console.CursorColumn != ShownCursorColumn_);
    if (!redraw && !cursorMoved && ScreenShows(*Shown_)) return;
    const bool modeChanged = !HasShown_ || Shown_->Text != text;
    TakeScreen(*Shown_);
    HasShown_ = true;
    ShownCursorRow_ = pc::Console.CursorRow;
    ShownCursorColumn_ = pc::Console.CursorColumn;

    Frame_.clear();
    Frame_ += BeginFrame;
    if (redraw || modeChanged) Frame_ += "\x1b[0m\x1b[2J";
    const TerminalLayout layout = LayOut(text, Size_, Painter_.DrawsImages());
    if (layout.TooSmall) {
        AppendTooSmallNotice(Frame_, Size_.Columns, text);
        Frame_ += "\x1b[?25l";
    } else if (text) {
        AppendTextScreen(Frame_, Shown_->Cells, layout.TextRows, Utf8_);
        // The PC's cursor where it is, when that row is shown.
        if (ShownCursorRow_ >= 0 && ShownCursorRow_ < layout.TextRows && ShownCursorColumn_ >= 0 &&
            ShownCursorColumn_ < pc::TextColumns) {
            AppendCursorTo(Frame_, ShownCursorRow_, ShownCursorColumn_);
            Frame_ += "\x1b[?25h";
        } else {
            Frame_ += "\x1b[?25l";
        }
    } else {
        Frame_ += "\x1b[?25l";
        CapturePicture(Picture_);
        Painter_.Paint(Picture_, layout.Picture, Size_, Frame_);
    }
    Frame_ += EndFrame;
    Write(Frame_);
}

void TerminalDisplay::TakeInput(int timeoutMs) {
    // A lone Escape waits briefly for the rest of a key's sequence.
    const int pending = tickit_term_input_check_timeout_msec(Keys_);
    if (pending >= 0 && (timeoutMs < 0 || pending < timeoutMs)) timeoutMs = pending;
    if (!InputClosed_) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, timeoutMs) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char bytes[256];
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count > 0) tickit_term_input_push_bytes(Keys_, bytes, size_t(count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN)) InputClosed_ = true;
        }
    } else if (timeoutMs > 0) {
        poll(nullptr, 0, timeoutMs);
    }
    tickit_term_input_check_timeout_msec(Keys_);
    // Ending as a closed window does: the exit procedures run, exit code 0.
    if (QuitRequested) {
        QuitRequested = 0;
        pc::Halt(0);
    }
}

void TerminalDisplay::Poll() { TakeInput(0); }

void TerminalDisplay::WaitForInput(uint32_t milliseconds) { TakeInput(int(std::min<uint32_t>(milliseconds, 1000))); }

}  // namespace

bool TerminalReachable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && TermUsable(); }

std::unique_ptr<Display> OpenTerminalDisplay(const Options&) {
    if (!TerminalReachable())
        throw HostError("nk3d: the terminal display needs a terminal on standard input and output, and TERM set");
    return std::make_unique<TerminalDisplay>();
}
