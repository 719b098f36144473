// The frame log: one line for every distinct picture the PC shows, so that
// two runs, or two builds, can be compared frame by frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/screen/screen_state.h"

class FrameLog {
public:
    FrameLog();
    ~FrameLog();  // a log that was never closed is incomplete: it is removed
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Lines go to path from now on; without a file they are only counted.
    // False (with errno set) when the file cannot be created.
    bool Open(const std::string& path);

    // A checkpoint: appends a line when (mode, picture, palette) differs from
    // the last line written.
    void Observe();

    // Pushes what is buffered to the file (the program's end).
    void Flush();

    // Flushes and closes; false when any line could not be written, and the
    // incomplete file is removed.
    bool Close();

    uint64_t Lines() const { return Lines_; }

private:
    std::FILE* File_ = nullptr;
    std::string Path_;
    bool Removable_ = false;            // a regular file, not a device or a pipe, may be removed
    uint64_t Lines_ = 0;                // lines formed, with or without a file
    // What the last line was formed from, the palette in text mode too:
    // comparing against it first keeps a checkpoint that changes nothing
    // (every clock reading of a wait) from computing any CRC.
    ScreenWatch Watch_{{.TextPalette = true, .Cursor = false}};
    char LastMode_[8] = {};             // "13h", "text", or another mode in hex
    uint32_t LastPictureCrc_ = 0, LastPaletteCrc_ = 0;
};
