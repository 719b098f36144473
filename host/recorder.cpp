// Placeholder until recording lands.
#include "host/options.h"
#include "host/recorder.h"

std::unique_ptr<Recorder> OpenRecorder(const std::string&) {
    throw HostError("nk3d: recording is not available yet");
}
