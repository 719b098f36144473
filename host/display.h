// A display of the PC's screen on this machine: a window or a terminal,
// each a backend of its own folder (host/window/, host/terminal/). The
// headless host has none.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "host/options.h"

class PlayerControls;

class Display {
public:
    virtual ~Display() = default;
    // Show what the PC's screen holds now (the session limits the rate);
    // false with the reason when the display cannot show anything more.
    virtual bool Present(std::string& why) = 0;
    // Take pending input: keys go to pc::PressKey; closing ends the program
    // with pc::Halt(0).
    virtual void Poll() = 0;
    // Real time, in a key read with nothing waiting: block for input up to ms.
    virtual void WaitForInput(uint32_t milliseconds) = 0;
    // A scripted key is due: true when it is one of the display's own keys
    // (the window's F12 screenshot), which then never reaches the PC.
    virtual bool TakeHostKey(pc::Keystroke key) {
        (void)key;
        return false;
    }
    // Real time: let the milliseconds pass (a delay, a wait for the clock's
    // next step). A display that cannot block its thread (the web page's)
    // gives its turn back to the browser instead.
    virtual void Pause(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    // The program ended with this line on standard error (a run-time
    // error): a display that would vanish with the program shows it for a
    // moment first. False with the reason when the display failed.
    virtual bool ShowEndMessage(const std::string& line, std::string& why) {
        (void)line;
        (void)why;
        return true;
    }

    // A display that offers the player (host/player.h) paces, pauses and
    // seeks the run with its keys, and shows the player's status line.
    virtual bool OffersPlayer() const { return false; }
    // The player's controls, given once the player is there.
    void UseControls(PlayerControls* controls) { Controls_ = controls; }
    // Input for up to ms with nothing new shown: a paced picture that is not
    // due yet stays behind until it is (the status line may change).
    virtual void Idle(uint32_t milliseconds) { WaitForInput(milliseconds); }
    // Input for up to ms while the player holds the run (paused), the
    // picture shown; no key read waits (the page offers no "any key" then).
    virtual void Hold(uint32_t milliseconds) { WaitForInput(milliseconds); }

protected:
    PlayerControls* Controls_ = nullptr;  // null: no player
};

// A kind of display the program can be built with: whether it can be used
// here, and opening it (a resource: throws HostError when it cannot be had;
// once open, a display reports a failure by Present's result).
struct DisplayBackend {
    bool (*Reachable)() = nullptr;  // null: the program was built without it
    std::unique_ptr<Display> (*Open)(const Options& options) = nullptr;
};
