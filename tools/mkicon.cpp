// Build step: draws the program's icon, the demo's logo in yellow strokes on
// a blue rounded square, as a square RGBA PNG.
//   nk3d_mkicon assets/norvik.txt SIZE nk3d.png
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datafiles.h"

namespace {

struct Rgb {
    double R, G, B;
};
// The text palette's blue and yellow, as the demo's screens show them.
constexpr Rgb Background{0, 0, 170};
constexpr Rgb Stroke{255, 255, 85};

constexpr int Samples = 4;  // per pixel and axis: the edges are smoothed

struct Segment {
    double X0, Y0, X1, Y1;
};

double DistanceToSegment(double x, double y, const Segment& s) {
    const double dx = s.X1 - s.X0, dy = s.Y1 - s.Y0;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - s.X0) * dx + (y - s.Y0) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (s.X0 + t * dx), y - (s.Y0 + t * dy));
}

// Inside a square of side size with corners rounded by radius.
bool InsideRoundedSquare(double x, double y, double size, double radius) {
    const double cx = std::clamp(x, radius, size - radius), cy = std::clamp(y, radius, size - radius);
    return std::hypot(x - cx, y - cy) <= radius && x >= 0 && y >= 0 && x <= size && y <= size;
}

// The logo's segments scaled to fit the icon's middle, keeping their shape.
std::vector<Segment> Fit(const std::vector<LogoPoint>& points, int size) {
    int left = points[0].X, right = left, top = points[0].Y, bottom = top;
    for (const LogoPoint& p : points) {
        left = std::min<int>(left, p.X);
        right = std::max<int>(right, p.X);
        top = std::min<int>(top, p.Y);
        bottom = std::max<int>(bottom, p.Y);
    }
    const double room = size * 0.84;
    const double scale = room / std::max(1, std::max(right - left, bottom - top));
    const double x0 = (size - (right - left) * scale) / 2 - left * scale;
    const double y0 = (size - (bottom - top) * scale) / 2 - top * scale;
    std::vector<Segment> segments;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        segments.push_back({x0 + points[i].X * scale, y0 + points[i].Y * scale, x0 + points[i + 1].X * scale,
                            y0 + points[i + 1].Y * scale});
    }
    return segments;
}

std::vector<uint8_t> Draw(const std::vector<Segment>& segments, int size) {
    const double halfWidth = std::max(0.75, size / 96.0);
    const double radius = size / 8.0;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const double px = x + (sx + 0.5) / Samples, py = y + (sy + 0.5) / Samples;
                    if (!InsideRoundedSquare(px, py, size, radius)) continue;
                    bool stroke = false;
                    for (const Segment& s : segments) {
                        if (DistanceToSegment(px, py, s) <= halfWidth) {
                            stroke = true;
                            break;
                        }
                    }
                    const Rgb& c = stroke ? Stroke : Background;
                    r += c.R;
                    g += c.G;
                    b += c.B;
                    a += 1;
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            if (a > 0) {
                out[0] = static_cast<uint8_t>(std::lround(r / a));
                out[1] = static_cast<uint8_t>(std::lround(g / a));
                out[2] = static_cast<uint8_t>(std::lround(b / a));
            }
            out[3] = static_cast<uint8_t>(std::lround(255 * a / (Samples * Samples)));
        }
    }
    return rgba;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

bool EncodePng(const std::vector<uint8_t>& rgba, int size, std::vector<uint8_t>& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, AppendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 0;
    const std::string_view sizeText = argc == 4 ? argv[2] : "";
    const auto [end, status] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (argc != 4 || status != std::errc{} || end != sizeText.data() + sizeText.size() || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: nk3d_mkicon LOGO.txt SIZE OUTPUT.png (SIZE 16 to 1024)\n");
        return 64;
    }
    const char* source = argv[1];
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "nk3d_mkicon: cannot read %s: %s\n", source, std::strerror(errno));
        return 1;
    }
    std::vector<LogoPoint> points;
    DataError error;
    if (!ParseLogo(in, points, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", source, error.Line, error.Message.c_str());
        return 1;
    }
    if (points.size() < 2) {
        std::fprintf(stderr, "%s: the logo has no segment\n", source);
        return 1;
    }
    std::vector<uint8_t> png;
    if (!EncodePng(Draw(Fit(points, size), size), size, png)) {
        std::fprintf(stderr, "nk3d_mkicon: cannot encode the PNG\n");
        return 1;
    }
    if (!WriteFileAtomically(argv[3], png)) {
        std::fprintf(stderr, "nk3d_mkicon: cannot write %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    return 0;
}
