// The frame log's cost per picture: the CRC-32 of a 64,000-byte picture
// (libdeflate's, as the log uses, and zlib's for comparison, the same
// value), and a whole checkpoint of a picture that changed.
#include <benchmark/benchmark.h>

#if NK3D_CRC_ROWS
#include <libdeflate.h>
#include <zlib.h>
#endif

#include <cstdint>
#include <vector>

#include "host/frame_log.h"
#include "platform/host.h"

namespace {

std::vector<uint8_t> SomePicture() {
    std::vector<uint8_t> bytes(pc::VisibleBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 320);
    return bytes;
}

void ReportBytes(benchmark::State& state, size_t size) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

#if NK3D_CRC_ROWS
void BM_Crc32Libdeflate64000(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SomePicture();
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, bytes.data(), bytes.size()));
    ReportBytes(state, bytes.size());
}
BENCHMARK(BM_Crc32Libdeflate64000);

void BM_Crc32Zlib64000(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SomePicture();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, bytes.data(), uInt(bytes.size())));
    ReportBytes(state, bytes.size());
}
BENCHMARK(BM_Crc32Zlib64000);
#endif

// A checkpoint after a drawn picture: one pixel changes each time.
void BM_FrameLogChangedPicture(benchmark::State& state) {
    pc::Settings settings;
    settings.VirtualTime = true;
    pc::PowerOn(settings);
    pc::BiosSetVideoMode(pc::Mode13h);
    FrameLog log;
    uint8_t n = 0;
    for (auto _ : state) {
        ++n;
        pc::Vga.Window[n] = n;
        ++pc::ScreenTouches;
        log.Observe();
    }
    ReportBytes(state, pc::VisibleBytes);
}
BENCHMARK(BM_FrameLogChangedPicture);

}  // namespace
