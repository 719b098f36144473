// Numbered PNG frames. They are written into a hidden folder beside their
// targets and moved into place together at the end, so that a run that
// stops part-way leaves none of them under their final names.
#include "host/record_png.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/picture.h"
#include "host/record_capture.h"
#include "host/record_file.h"

namespace {

// The one conversion in a pattern: where it starts, its end and its width.
struct Conversion {
    size_t Start = std::string::npos, End = 0;
    int Width = 0;  // %05d: 5, zero-padded
};

// False when the name has no conversion, more than one, or any other "%".
bool FindConversion(const std::string& name, Conversion& found) {
    int count = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') continue;
        if (i + 1 < name.size() && name[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        int width = 0;
        if (j < name.size() && name[j] == '0') {
            ++j;
            while (j < name.size() && name[j] >= '0' && name[j] <= '9' && width < 100) width = width * 10 + (name[j++] - '0');
            if (width == 0) return false;
        }
        if (j >= name.size() || name[j] != 'd') return false;
        found = {i, j + 1, width};
        ++count;
        i = j;
    }
    return count == 1;
}

bool EndsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".png";
}

class PngRecorder final : public CapturingRecorder {
public:
    explicit PngRecorder(const std::string& pattern);

protected:
    void Capture(uint64_t ms, Picture& picture) override;
    void Complete(uint64_t ms) override;

private:
    std::string Pattern_;        // as given
    std::string NamePattern_;    // its file name part
    std::string Folder_;         // where the frames go
    PendingFolder Pending_;      // where they are written meanwhile
    uint64_t Count_ = 0;         // frames written
};

PngRecorder::PngRecorder(const std::string& pattern)
    : Pattern_(pattern), NamePattern_(NameOf(pattern)), Folder_(FolderOf(pattern)), Pending_(Folder_, pattern) {}

void PngRecorder::Capture(uint64_t, Picture& picture) {
    ++Count_;
    const std::string path = Pending_.Path() + "/" + NumberedName(NamePattern_, Count_);
    errno = 0;
    if (!WritePng(path, picture)) {
        const std::string target = Folder_ + "/" + NumberedName(NamePattern_, Count_);
        throw HostError(errno != 0 ? RecordingError(target) : RecordingError(target, "the PNG could not be written"));
    }
}

void PngRecorder::Complete(uint64_t) {
    for (uint64_t n = 1; n <= Count_; ++n) {
        const std::string name = NumberedName(NamePattern_, n);
        const std::string target = Folder_ + "/" + name;
        if (std::rename((Pending_.Path() + "/" + name).c_str(), target.c_str()) != 0) {
            const int error = errno;
            // All or nothing: the frames already moved are taken back.
            for (uint64_t m = 1; m < n; ++m) std::remove((Folder_ + "/" + NumberedName(NamePattern_, m)).c_str());
            errno = error;
            throw HostError(RecordingError(target));
        }
    }
    Pending_.Remove();
}

}  // namespace

bool IsPngPattern(const std::string& path) {
    Conversion conversion;
    const std::string name = NameOf(path);
    return EndsWithPng(name) && FindConversion(name, conversion);
}

std::string NumberedName(const std::string& pattern, uint64_t number) {
    Conversion conversion;
    std::string digits = std::to_string(number);
    std::string out;
    if (!FindConversion(pattern, conversion)) conversion.Start = std::string::npos;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i == conversion.Start) {
            if (digits.size() < size_t(conversion.Width)) out.append(size_t(conversion.Width) - digits.size(), '0');
            out += digits;
            i = conversion.End - 1;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::unique_ptr<Recorder> OpenPngRecorder(const std::string& pattern) {
    if (FolderOf(pattern).find('%') != std::string::npos)
        throw HostError(RecordingError(pattern, "the %d must be in the file name, not the folder"));
    if (!IsPngPattern(pattern))
        throw HostError(RecordingError(pattern, "a PNG pattern needs one %d in its name and ends in .png"));
    return std::make_unique<PngRecorder>(pattern);
}
