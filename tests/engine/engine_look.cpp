// Writes frames of the spinning surface as PNG pictures, to look at what
// the engine draws: engine_look <folder> [frames...] (default 1 10 20 40).
// Each picture is the visible window through the DAC, 6-bit levels scaled
// to 8 bits.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/placement.h"
#include "engine/render.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "meshes/surface.h"
#include "platform/pc.h"
#include "vga/framebuffer.h"
#include "vga/palette.h"

namespace {

constexpr int Width = 320, Height = 200;

bool WriteFrame(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(Width * 3);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const uint8_t index = pc::Vga.Window[x + Width * y];
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] = static_cast<png_byte>(std::lround(pc::Vga.Dac[index][c] * 255.0 / 63.0));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_look <folder> [frames...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<int> wanted;
    for (int i = 2; i < argc; ++i) wanted.push_back(std::atoi(argv[i]));
    if (wanted.empty()) wanted = {1, 10, 20, 40};
    int last = 0;
    for (int f : wanted) last = f > last ? f : last;

    pc::PowerOn(pc::Settings{});
    InitVga();
    InitMode13();
    InitEngine();
    BuildSurface();
    TranslateVertices(-169, -150, 100);
    ComputeCenter(1);
    Engine.ShadeDivisor = 1.15f;
    SetGreyPalette();

    for (int frame = 1; frame <= last; ++frame) {
        Engine.RotationAxis = 1;
        PrepareRotation();
        TurnAngles(Engine.AngleStep / 2);
        ApplyRotation();
        Engine.RotationAxis = 2;
        PrepareRotation();
        TurnAngles(Engine.AngleStep);
        ApplyRotation();
        RenderFrame(Engine.VertexCount);
        for (int f : wanted) {
            if (f != frame) continue;
            const std::string path = folder + "/surface-" + std::to_string(frame) + ".png";
            if (!WriteFrame(path)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    return 0;
}
