// What every recording is to the session: it sees the checkpoints and is
// finished at the end. The recordings themselves are host/record/'s.
#pragma once

#include <cstdint>

class Recorder {
public:
    virtual ~Recorder() = default;   // an unfinished recording leaves no file
    // A frame-log checkpoint at ms since program start.
    virtual void Checkpoint(uint64_t ms) = 0;
    // The program's end: capture the final picture, complete the file.
    virtual void Finish(uint64_t ms) = 0;
};
