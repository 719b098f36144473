// Video recordings through the ffmpeg program: 960 x 720 (4:3, sharp
// pixels) at a constant 60 frames per second of the run's time.
#pragma once

#include <memory>
#include <string>

#include "host/record/recorder.h"

// Throws HostError, before anything plays, when ffmpeg is not on the PATH.
std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path);
