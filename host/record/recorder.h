// Recording what the screen shows: an animated GIF, numbered PNGs or a video
// through ffmpeg. A recording is written under a temporary name and renamed
// when complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/recording_name.h"

class Recorder {
public:
    virtual ~Recorder() = default;   // an unfinished recording leaves no file
    // A frame-log checkpoint at ms since program start.
    virtual void Checkpoint(uint64_t ms) = 0;
    // The program's end: capture the final picture, complete the file.
    virtual void Finish(uint64_t ms) = 0;
};

// host/record/recorder.cpp: the recording of the kind the options found in
// the name. Throws HostError.
std::unique_ptr<Recorder> OpenRecorder(const std::string& path, RecordingKind kind);
// The same, the kind found from the name here.
std::unique_ptr<Recorder> OpenRecorder(const std::string& path);
