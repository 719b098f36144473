// The frame log's lines: seq, ms, mode, picture CRC and palette CRC, tab
// separated, written buffered and complete at the program's end.
#include "host/frame_log.h"

#include <libdeflate.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/pc.h"

namespace {

constexpr size_t TextScreenBytes = sizeof pc::Console.Cells;  // 80 x 25 cells, character then attribute
constexpr size_t FileBufferBytes = 1 << 16;                   // lines are short; write them in big blocks

// The CRC-32 of zlib and PNG (libdeflate's, folding with carry-less
// multiplication where the processor has it; the same value).
uint32_t Crc32(const void* bytes, size_t size) { return libdeflate_crc32(0, bytes, size); }

}  // namespace

FrameLog::FrameLog() = default;

FrameLog::~FrameLog() {
    if (File_ == nullptr) return;
    std::fclose(File_);
    if (Removable_) std::remove(Path_.c_str());
}

bool FrameLog::Open(const std::string& path) {
    File_ = std::fopen(path.c_str(), "w");
    if (File_ == nullptr) return false;
    std::setvbuf(File_, nullptr, _IOFBF, FileBufferBytes);
    Path_ = path;
    std::error_code error;
    Removable_ = std::filesystem::is_regular_file(path, error);
    return true;
}

void FrameLog::Observe() {
    // Most checkpoints are clock readings inside a wait: nothing was drawn.
    if (Lines_ > 0 && pc::ScreenTouches == LastTouches_) return;
    LastTouches_ = pc::ScreenTouches;
    char mode[sizeof LastMode_];
    const uint8_t* picture;
    size_t size;
    if (pc::InTextMode()) {
        std::strcpy(mode, "text");
        picture = &pc::Console.Cells[0][0][0];
        size = TextScreenBytes;
    } else {
        // The demo only ever sets mode 13h; any other graphics mode is named
        // by its number and shown as the window's first 64,000 bytes.
        if (pc::Vga.Mode == pc::Mode13h) std::strcpy(mode, "13h");
        else std::snprintf(mode, sizeof mode, "%02xh", unsigned{pc::Vga.Mode});
        picture = pc::Vga.Window;
        size = pc::VisibleBytes;
    }
    // The CRCs decide alone: the line says no more than they do, and a
    // CRC of the picture costs less than comparing it with a copy.
    const uint32_t pictureCrc = Crc32(picture, size);
    const uint32_t paletteCrc = Crc32(pc::Vga.Dac, sizeof pc::Vga.Dac);
    const bool sameTriple = Lines_ > 0 && std::strcmp(mode, LastMode_) == 0 &&
                            pictureCrc == LastPictureCrc_ && paletteCrc == LastPaletteCrc_;
    if (sameTriple) return;

    std::memcpy(LastMode_, mode, sizeof LastMode_);
    LastPictureCrc_ = pictureCrc;
    LastPaletteCrc_ = paletteCrc;
    ++Lines_;
    if (File_ != nullptr) {
        std::fprintf(File_, "%llu\t%llu\t%s\t%08lx\t%08lx\n", static_cast<unsigned long long>(Lines_),
                     static_cast<unsigned long long>(pc::MillisecondsSinceStart()), mode,
                     static_cast<unsigned long>(pictureCrc), static_cast<unsigned long>(paletteCrc));
    }
}

void FrameLog::Flush() {
    if (File_ != nullptr) std::fflush(File_);
}

bool FrameLog::Close() {
    if (File_ == nullptr) return true;
    const bool failed = std::ferror(File_) != 0;
    const bool closeFailed = std::fclose(File_) != 0;
    File_ = nullptr;
    if (failed || closeFailed) {
        if (Removable_) std::remove(Path_.c_str());
        return false;
    }
    return true;
}
