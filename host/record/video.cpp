// Piping the captured pictures to ffmpeg as raw RGB. The pictures are sent
// at 640 x 400 (mode 13h doubled, text as drawn) and ffmpeg scales them to
// 960 x 720 by nearest neighbour; each one is repeated until the next, so
// the video keeps the run's time at a constant frame rate.
#include "host/record/video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

extern char** environ;

namespace {

constexpr int FrameWidth = 640, FrameHeight = 400;  // what ffmpeg is sent
constexpr uint64_t FramesPerSecond = 60;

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
    // False with the reason when ffmpeg stopped taking frames.
    bool FillUntil(uint64_t ms, std::string& why);
    bool Send(const uint8_t* bytes, size_t count, std::string& why);
    int Wait();  // ffmpeg's wait status
    // What went wrong, with ffmpeg's last line saying why.
    std::string FfmpegFailure(const std::string& what);

    PendingFile File_;
    std::unique_ptr<std::FILE, FileCloser> Messages_;  // ffmpeg's standard error, for the failure message
    int Pipe_ = -1;                     // ffmpeg's standard input
    pid_t Child_ = -1;                  // ffmpeg while it runs
    std::vector<uint8_t> Frame_;        // the picture shown now, as ffmpeg takes it
    bool HasFrame_ = false;
    uint64_t Frames_ = 0;               // frames sent so far
};

VideoRecorder::VideoRecorder(const std::string& path, const std::string& program)
    : File_(path), Frame_(size_t(FrameWidth) * FrameHeight * 3) {
    close(File_.TakeDescriptor());  // ffmpeg writes the temporary file itself
    const std::string extension = Extension(path);
    // ffmpeg's own choice of threads leaves most cores idle here.
    const std::string threads = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> args = {program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pixel_format", "rgb24",
                                     "-video_size", std::to_string(FrameWidth) + "x" + std::to_string(FrameHeight),
                                     "-framerate", std::to_string(FramesPerSecond), "-i", "pipe:0",
                                     // Sharp pixels: nearest neighbour up to 4:3.
                                     "-vf", "scale=960:720:flags=neighbor,setsar=1", "-pix_fmt", "yuv420p",
                                     "-threads", threads};
    if (extension == "webm") {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                                 "-crf", "30", "-b:v", "0", "-f", "webm"});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "superfast", "-crf", "18"});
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
    // No shell: the file name goes to ffmpeg as one argument, whatever it holds.
    const int spawned = posix_spawn(&Child_, program.c_str(), &actions, nullptr, argv.data(), environ);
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

bool VideoRecorder::FillUntil(uint64_t ms, std::string& why) {
    if (!HasFrame_) return true;
    // Frame n is shown at n / 60 s: every frame due before ms shows the picture of now.
    while (Frames_ * 1000 < ms * FramesPerSecond) {
        if (!Send(Frame_.data(), Frame_.size(), why)) return false;
        ++Frames_;
    }
    return true;
}

bool VideoRecorder::Capture(uint64_t ms, Picture& picture, std::string& why) {
    if (!FillUntil(ms, why)) return false;
    uint8_t* out = Frame_.data();
    if (picture.Text) {
        const size_t count = size_t(picture.Width) * size_t(picture.Height);
        for (size_t i = 0; i < count; ++i, out += 3) {
            const Rgb& c = picture.Palette[picture.Pixels[i]];
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
        }
    } else {
        // Mode 13h doubled both ways.
        for (int y = 0; y < picture.Height; ++y) {
            const uint8_t* source = picture.Pixels.data() + size_t(y) * size_t(picture.Width);
            uint8_t* row = out + size_t(2 * y) * FrameWidth * 3;
            for (int x = 0; x < picture.Width; ++x) {
                const Rgb& c = picture.Palette[source[x]];
                uint8_t* pixel = row + size_t(x) * 6;
                pixel[0] = pixel[3] = c.r;
                pixel[1] = pixel[4] = c.g;
                pixel[2] = pixel[5] = c.b;
            }
            std::memcpy(row + FrameWidth * 3, row, FrameWidth * 3);
        }
    }
    HasFrame_ = true;
    return true;
}

bool VideoRecorder::Complete(uint64_t ms, std::string& why) {
    if (!FillUntil(ms, why)) return false;
    if (Frames_ == 0) {
        if (!Send(Frame_.data(), Frame_.size(), why)) return false;
        ++Frames_;
    }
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
