// How the host fails: a HostError thrown by the constructor of a resource
// (a window, a terminal, a recording, the frame log), reported as one line
// on standard error, and the exit codes the host itself gives.
#pragma once

#include <stdexcept>
#include <string>

// A failure of the host itself (no display, no ffmpeg, an unwritable
// recording): one line on standard error and exit code 70. The message is
// written without the program's name; HostErrorLine adds it.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr int HostErrorExitCode = 70;
inline constexpr int UsageExitCode = 64;

// The one line a host error or a usage error is reported as: "nk3d: " and
// the message, its line breaks as spaces. A
// message that already starts with the name keeps it once.
inline std::string HostErrorLine(std::string message) {
    for (char& c : message) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (message.rfind("nk3d: ", 0) == 0) return message;
    return "nk3d: " + message;
}
