// Piping the captured pictures to ffmpeg as a live Matroska stream of raw
// 4:2:0 pictures, each with its own time: only pictures that changed are
// sent and encoded, and the video keeps them at the run's times (a
// variable frame rate). The pictures go at 640 x 400 (mode 13h's doubled
// exactly, text mode's as they are), through the palette turned straight
// into Y'CbCr (BT.601, limited range) by a 256-entry table; ffmpeg widens
// them to the 4:3 picture of 960 x 720 with hard pixel edges. A third of the
// bytes of a 960 x 720 stream, and no smoothing for the encoder to spend
// bits on.
#include "host/record/video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/ascii.h"
#include "host/host_error.h"
#include "host/record/capture.h"
#include "host/record/pending_file.h"
#include "host/screen/scale_taps.h"

extern char** environ;

namespace {

constexpr int FrameWidth = 640, FrameHeight = 400;  // what ffmpeg is sent
constexpr const char* VideoSize = "scale=960:720:flags=neighbor,setsar=1";  // what it encodes, pixels 3 wide, 3 or 4 high
constexpr size_t LumaBytes = size_t(FrameWidth) * FrameHeight;
constexpr size_t FrameBytes = LumaBytes * 3 / 2;      // Y, then Cb and Cr at half size each way

// The Matroska stream: EBML elements, an ID then the size as a variable-length integer.
void PutId(std::vector<uint8_t>& out, uint32_t id) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((id >> shift) != 0 || shift == 0) out.push_back(uint8_t(id >> shift));
    }
}
void PutSize(std::vector<uint8_t>& out, uint64_t size) {
    int length = 1;
    while (length < 8 && size >= (uint64_t{1} << (7 * length)) - 1) ++length;
    const uint64_t coded = size | uint64_t{1} << (7 * length);
    for (int k = length - 1; k >= 0; --k) out.push_back(uint8_t(coded >> (8 * k)));
}
void PutUint(std::vector<uint8_t>& out, uint32_t id, uint64_t value) {
    int length = 1;
    while (length < 8 && (value >> (8 * length)) != 0) ++length;
    PutId(out, id);
    PutSize(out, uint64_t(length));
    for (int k = length - 1; k >= 0; --k) out.push_back(uint8_t(value >> (8 * k)));
}
void PutBytes(std::vector<uint8_t>& out, uint32_t id, const std::vector<uint8_t>& bytes) {
    PutId(out, id);
    PutSize(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void PutString(std::vector<uint8_t>& out, uint32_t id, const std::string& text) {
    PutBytes(out, id, std::vector<uint8_t>(text.begin(), text.end()));
}

// The stream's start: header, a segment of unknown size (it is read live),
// times in milliseconds, and one video track of raw I420 pictures.
std::vector<uint8_t> StreamStart() {
    std::vector<uint8_t> header, info, video, track, tracks, out;
    PutUint(header, 0x4286, 1);      // EBMLVersion
    PutUint(header, 0x42F7, 1);      // EBMLReadVersion
    PutUint(header, 0x42F2, 4);      // EBMLMaxIDLength
    PutUint(header, 0x42F3, 8);      // EBMLMaxSizeLength
    PutString(header, 0x4282, "matroska");
    PutUint(header, 0x4287, 4);      // DocTypeVersion
    PutUint(header, 0x4285, 2);      // DocTypeReadVersion
    PutBytes(out, 0x1A45DFA3, header);
    PutId(out, 0x18538067);          // Segment, size unknown
    for (int k = 0; k < 8; ++k) out.push_back(k == 0 ? 0x01 : 0xFF);
    PutUint(info, 0x2AD7B1, 1000000);  // TimecodeScale: 1 ms
    PutString(info, 0x4D80, "nk3d");   // MuxingApp
    PutString(info, 0x5741, "nk3d");   // WritingApp
    PutBytes(out, 0x1549A966, info);
    PutUint(video, 0xB0, FrameWidth);
    PutUint(video, 0xBA, FrameHeight);
    PutString(video, 0x2EB524, "I420");  // ColourSpace
    PutUint(track, 0xD7, 1);           // TrackNumber
    PutUint(track, 0x73C5, 1);         // TrackUID
    PutUint(track, 0x83, 1);           // TrackType: video
    PutString(track, 0x86, "V_UNCOMPRESSED");
    PutBytes(track, 0xE0, video);
    PutBytes(tracks, 0xAE, track);
    PutBytes(out, 0x1654AE6B, tracks);
    return out;
}

// One cluster holding one picture shown from ms on: its header, up to the
// picture's bytes.
std::vector<uint8_t> ClusterStart(uint64_t ms) {
    std::vector<uint8_t> timecode, out;
    PutUint(timecode, 0xE7, ms);
    const uint64_t block = 4 + FrameBytes;  // track 1, time 0 from the cluster's, key frame
    std::vector<uint8_t> blockHeader;
    PutId(blockHeader, 0xA3);  // SimpleBlock
    PutSize(blockHeader, block);
    PutId(out, 0x1F43B675);    // Cluster
    PutSize(out, timecode.size() + blockHeader.size() + block);
    out.insert(out.end(), timecode.begin(), timecode.end());
    out.insert(out.end(), blockHeader.begin(), blockHeader.end());
    out.insert(out.end(), {0x81, 0x00, 0x00, 0x80});
    return out;
}

// A palette entry in Y'CbCr, BT.601 with limited range.
struct YCbCr {
    uint8_t Y, Cb, Cr;
};
YCbCr YCbCrOf(Rgb c) {
    const double r = c.r, g = c.g, b = c.b;
    const auto level = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return {level(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
            level(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
            level(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

// The window's sharp scaling (the same taps: whole factors with hard pixel
// edges, smoothed over the last fractional step; both modes' pictures fit
// the stream's size by whole factors, so nothing is smoothed) drawn straight into the
// three planes of a 4:2:0 picture: each plane scaled at full size, Cb and
// Cr then averaged over 2 x 2 blocks. The blend is the window's, one
// channel at a time.
class PlaneScaler {
public:
    // Allocates: called only when the source size changes (a mode switch).
    void Plan(int width, int height) {
        Width_ = width, Height_ = height;
        PlanTaps(width, FrameWidth, WholeFactor(width, FrameWidth, MaxWholeFactor), Columns_);
        PlanTaps(height, FrameHeight, WholeFactor(height, FrameHeight, MaxWholeFactor), Rows_);
        for (auto& plane : Across_) plane.assign(size_t(height) * FrameWidth, 0);
    }
    bool PlannedFor(int width, int height) const { return Width_ == width && Height_ == height; }

    void Draw(const uint8_t* pixels, const YCbCr* table, uint8_t* frame) {
        Across(pixels, table);
        uint8_t* luma = frame;
        for (int y = 0; y < FrameHeight; ++y) Down(0, y, luma + size_t(y) * FrameWidth);
        uint8_t* chroma[2] = {frame + LumaBytes, frame + LumaBytes + LumaBytes / 4};
        for (int plane = 1; plane <= 2; ++plane) {
            for (int y = 0; y < FrameHeight; y += 2) {
                Down(plane, y, Top_);
                Down(plane, y + 1, Bottom_);
                uint8_t* out = chroma[plane - 1] + size_t(y / 2) * (FrameWidth / 2);
                for (int x = 0; x < FrameWidth / 2; ++x) {
                    out[x] = uint8_t((Top_[2 * x] + Top_[2 * x + 1] + Bottom_[2 * x] + Bottom_[2 * x + 1] + 2) >> 2);
                }
            }
        }
    }

private:
    static uint8_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
        return uint8_t((a * (256 - weight) + b * weight) >> 8);
    }

    // Each source row once, across to the target's width, for every plane.
    void Across(const uint8_t* pixels, const YCbCr* table) {
        uint8_t levels[3][256];
        for (int i = 0; i < 256; ++i) {
            levels[0][i] = table[i].Y, levels[1][i] = table[i].Cb, levels[2][i] = table[i].Cr;
        }
        const uint16_t* first = Columns_.First.data();
        const uint16_t* second = Columns_.Second.data();
        const uint16_t* weight = Columns_.Weight.data();
        const size_t width = FrameWidth;
        for (int plane = 0; plane < 3; ++plane) {
            const uint8_t* level = levels[plane];
            for (int y = 0; y < Height_; ++y) {
                const uint8_t* in = pixels + size_t(y) * size_t(Width_);
                uint8_t* row = Across_[size_t(plane)].data() + size_t(y) * width;
                for (size_t x = 0; x < width; ++x) {
                    const uint32_t a = level[in[first[x]]];
                    row[x] = weight[x] == 0 ? uint8_t(a) : Blend(a, level[in[second[x]]], weight[x]);
                }
            }
        }
    }

    // Target row y of a plane: a copy of one source row, or a blend of two.
    void Down(int plane, int y, uint8_t* out) const {
        const uint8_t* a = Across_[size_t(plane)].data() + size_t(Rows_.First[size_t(y)]) * FrameWidth;
        const uint32_t w = Rows_.Weight[size_t(y)];
        if (w == 0) {
            std::memcpy(out, a, FrameWidth);
            return;
        }
        const uint8_t* b = Across_[size_t(plane)].data() + size_t(Rows_.Second[size_t(y)]) * FrameWidth;
        for (int x = 0; x < FrameWidth; ++x) out[x] = Blend(a[x], b[x], w);
    }

    int Width_ = 0, Height_ = 0;
    ScaleTaps Columns_, Rows_;
    std::vector<uint8_t> Across_[3];
    uint8_t Top_[FrameWidth], Bottom_[FrameWidth];
};

std::string Extension(const std::string& path) {
    const std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    return AsciiLower(std::string_view(name).substr(dot + 1));
}

// The ffmpeg program on the PATH, or "" when there is none.
std::string FindFfmpeg() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder.
        std::string candidate = end > start ? folders.substr(start, end - start) : std::string(".");
        candidate.append("/ffmpeg");
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class VideoRecorder final : public CapturingRecorder {
public:
    VideoRecorder(const std::string& path, const std::string& program);
    ~VideoRecorder() override;

protected:
    bool Capture(uint64_t ms, Picture& picture, std::string& why) override;
    bool Complete(uint64_t ms, std::string& why) override;

private:
    // False with the reason when ffmpeg stopped taking pictures.
    bool SendPicture(uint64_t ms, std::string& why);
    bool Send(const uint8_t* bytes, size_t count, std::string& why);
    int Wait();  // ffmpeg's wait status
    // What went wrong, with ffmpeg's last line saying why.
    std::string FfmpegFailure(const std::string& what);

    PendingFile File_;
    std::unique_ptr<std::FILE, FileCloser> Messages_;  // ffmpeg's standard error, for the failure message
    int Pipe_ = -1;                     // ffmpeg's standard input
    pid_t Child_ = -1;                  // ffmpeg while it runs
    std::vector<uint8_t> Frame_;        // the picture shown now, as ffmpeg takes it
    PlaneScaler Scaler_;
    YCbCr Palette_[256] = {};
    bool HasFrame_ = false;
    bool Started_ = false;              // the stream's start is sent
    uint64_t LastMs_ = 0;               // the time of the last picture sent
};

VideoRecorder::VideoRecorder(const std::string& path, const std::string& program)
    : File_(path), Frame_(FrameBytes) {
    // Black until the first picture: Y 16, Cb and Cr 128.
    std::fill(Frame_.begin(), Frame_.begin() + LumaBytes, uint8_t{16});
    std::fill(Frame_.begin() + LumaBytes, Frame_.end(), uint8_t{128});
    close(File_.TakeDescriptor());  // ffmpeg writes the temporary file itself
    const std::string extension = Extension(path);
    // ffmpeg's own choice of threads leaves most cores idle here.
    const std::string threads = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    // Each picture keeps its own time (passthrough); the rate given is only
    // the time base, 1 ms, which also bounds the last picture's own length.
    std::vector<std::string> args = {program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "matroska", "-i", "pipe:0", "-fps_mode", "passthrough", "-r", "1000",
                                     "-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_primaries",
                                     "smpte170m", "-color_trc", "smpte170m", "-color_range", "tv",
                                     "-vf", VideoSize, "-threads", threads};
    if (extension == "webm") {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                                 "-crf", "30", "-b:v", "0", "-f", "webm"});
    } else {
        // The fastest preset: flat colours and hard edges need none of the
        // slower ones' search, and at this quality the pictures come out
        // the same to the eye, in a larger file (plain baseline H.264, which
        // every player takes).
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18"});
        if (extension == "mp4") args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
        else args.insert(args.end(), {"-f", "matroska"});
    }
    args.push_back(File_.TempPath());

    Messages_.reset(std::tmpfile());
    if (Messages_ == nullptr) throw HostError(RecordingError(path));
    fcntl(fileno(Messages_.get()), F_SETFD, FD_CLOEXEC);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw HostError(RecordingError(path));
    // Bigger than the default 64 KiB: one write per picture row block, fewer switches.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(Messages_.get()), STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A process group of its own: a Ctrl+C or a hang-up meant for nk3d
    // reaches nk3d only, which then finishes the recording through ffmpeg.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // No shell: the file name goes to ffmpeg as one argument, whatever it holds.
    const int spawned = posix_spawn(&Child_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        Child_ = -1;
        errno = spawned;
        throw HostError(RecordingError(path, "cannot start " + program + ": " + std::strerror(spawned)));
    }
    Pipe_ = fds[1];
    // A write to an ffmpeg that has stopped must fail with EPIPE, not end nk3d.
    signal(SIGPIPE, SIG_IGN);
}

VideoRecorder::~VideoRecorder() {
    if (Pipe_ >= 0) close(Pipe_);
    if (Child_ > 0) {
        // Unfinished: ffmpeg is stopped and the temporary file goes.
        kill(Child_, SIGTERM);
        Wait();
    }
}

int VideoRecorder::Wait() {
    int status = 0;
    while (waitpid(Child_, &status, 0) < 0 && errno == EINTR) {
    }
    Child_ = -1;
    return status;
}

std::string VideoRecorder::FfmpegFailure(const std::string& what) {
    // ffmpeg's last line says why.
    std::string last, line;
    std::FILE* messages = Messages_.get();
    std::fflush(messages);
    std::rewind(messages);
    for (int c = std::fgetc(messages); c != EOF; c = std::fgetc(messages)) {
        if (c == '\n') {
            if (!line.empty()) last = line;
            line.clear();
        } else if (c != '\r') {
            line += char(c);
        }
    }
    if (!line.empty()) last = line;
    return RecordingError(File_.Target(), what + (last.empty() ? "" : ": " + last));
}

bool VideoRecorder::Send(const uint8_t* bytes, size_t count, std::string& why) {
    while (count > 0) {
        const ssize_t written = write(Pipe_, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            close(Pipe_);
            Pipe_ = -1;
            if (Child_ > 0) Wait();
            why = FfmpegFailure("ffmpeg stopped");
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

bool VideoRecorder::SendPicture(uint64_t ms, std::string& why) {
    // The stream's start goes with the first picture: a failing ffmpeg is
    // then met where every later failure is, while the run plays.
    if (!Started_) {
        const std::vector<uint8_t> start = StreamStart();
        if (!Send(start.data(), start.size(), why)) return false;
        Started_ = true;
    }
    const std::vector<uint8_t> head = ClusterStart(ms);
    if (!Send(head.data(), head.size(), why) || !Send(Frame_.data(), Frame_.size(), why)) return false;
    LastMs_ = ms;
    return true;
}

bool VideoRecorder::Capture(uint64_t ms, Picture& picture, std::string& why) {
    if (!Scaler_.PlannedFor(picture.Width, picture.Height)) Scaler_.Plan(picture.Width, picture.Height);
    for (size_t i = 0; i < 256; ++i) Palette_[i] = YCbCrOf(picture.Palette[i]);
    Scaler_.Draw(picture.Pixels.data(), Palette_, Frame_.data());
    HasFrame_ = true;
    return SendPicture(ms, why);
}

bool VideoRecorder::Complete(uint64_t ms, std::string& why) {
    // The last picture once more just before the end, so that it lasts to
    // the end: the video is as long as the run, to the millisecond.
    if (!HasFrame_) {
        if (!SendPicture(0, why)) return false;
        HasFrame_ = true;
    }
    if (ms > LastMs_ + 1 && !SendPicture(ms - 1, why)) return false;
    close(Pipe_);
    Pipe_ = -1;
    const int status = Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = FfmpegFailure("ffmpeg failed");
        return false;
    }
    return File_.Commit(why);
}

}  // namespace

std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path) {
    const std::string program = FindFfmpeg();
    if (program.empty()) throw HostError(RecordingError(path, "the ffmpeg program is not on the PATH"));
    return std::make_unique<VideoRecorder>(path, program);
}
