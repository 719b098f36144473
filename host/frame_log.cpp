// The frame log's lines: seq, ms, mode, picture CRC and palette CRC, tab
// separated, written buffered and complete at the program's end.
#include "host/frame_log.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/host.h"

namespace {

constexpr size_t TextScreenBytes = sizeof pc::Console.Cells;  // 80 x 25 cells, character then attribute
constexpr size_t FileBufferBytes = 1 << 16;                   // lines are short; write them in big blocks

// CRC-32 as zip and PNG compute it (reflected, polynomial EDB88320h), by
// a table of the 256 byte values.
constexpr std::array<uint32_t, 256> CrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

uint32_t Crc32(const void* bytes, size_t size) {
    const auto* byte = static_cast<const uint8_t*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = CrcTable[(crc ^ byte[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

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
    if (!Watch_.Changed()) return;
    const ScreenState& screen = Watch_.Seen();
    char mode[sizeof LastMode_];
    const uint8_t* picture;
    size_t size;
    if (screen.Text) {
        std::strcpy(mode, "text");
        picture = &screen.Cells[0][0][0];
        size = TextScreenBytes;
    } else {
        // The demo only ever sets mode 13h; any other graphics mode is named
        // by its number and shown as the window's first 64,000 bytes.
        if (screen.Mode == pc::Mode13h) std::strcpy(mode, "13h");
        else std::snprintf(mode, sizeof mode, "%02xh", unsigned{screen.Mode});
        picture = screen.Window;
        size = pc::VisibleBytes;
    }
    const uint32_t pictureCrc = Crc32(picture, size);
    const uint32_t paletteCrc = Crc32(screen.Dac, sizeof screen.Dac);
    const bool sameTriple = Lines_ > 0 && std::strcmp(mode, LastMode_) == 0 &&
                            pictureCrc == LastPictureCrc_ && paletteCrc == LastPaletteCrc_;
    if (sameTriple) return;  // other bytes, same CRCs: the log cannot tell them apart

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
