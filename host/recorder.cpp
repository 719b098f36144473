// Choosing the recording by the name it is to have.
#include "host/recorder.h"

#include "host/options.h"
#include "host/record_file.h"
#include "host/record_gif.h"
#include "host/record_png.h"
#include "host/record_video.h"

// Tries the formats in turn on the file name without its folder and passes the path on unchanged;
// a name that fits none throws HostError.
std::unique_ptr<Recorder> OpenRecorder(const std::string& path) {
    std::string name = NameOf(path);
    for (char& c : name) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // A bare ".gif" has just 4 characters and is not taken as a GIF.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0) return OpenGifRecorder(path);
    if (IsVideoName(path)) return OpenVideoRecorder(path);
    // Any "%" goes to the PNG opener, so "a%d.bmp" gets its more specific error.
    if (name.find('%') != std::string::npos || IsPngPattern(path)) return OpenPngRecorder(path);
    throw HostError(RecordingError(path, "the name must end in .gif, .mp4, .webm or .mkv, or be a pattern with %d ending in .png"));
}
