// Reading a Linux console font (PSF1 or PSF2) through zlib, which takes the
// gzip-compressed fonts of the console-setup package and plain files alike.
#include "tools/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace {

struct GzCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

// The whole (decompressed) file; fonts are a few kilobytes.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    GzFile file(gzopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t chunk[16384];
    for (;;) {
        int n = gzread(file.get(), chunk, sizeof chunk);
        if (n < 0) {
            int code = 0;
            error = path + ": " + gzerror(file.get(), &code);
            return false;
        }
        if (n == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// PSF1 table: per glyph, 16-bit code points; 0xFFFE starts the glyph's
// sequences (ignored here), 0xFFFF ends its entry.
bool ReadPsf1Table(const std::vector<uint8_t>& bytes, size_t at, PsfFont& font, std::string& error) {
    for (uint32_t glyph = 0; glyph < font.GlyphCount; ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (at + 2 > bytes.size()) {
                error = "truncated Unicode table";
                return false;
            }
            char32_t unit = char32_t(bytes[at] | bytes[at + 1] << 8);
            at += 2;
            if (unit == 0xFFFF) break;
            if (unit == 0xFFFE) inSequence = true;
            else if (!inSequence) font.GlyphOfCodePoint.try_emplace(unit, glyph);
        }
    }
    return true;
}

// One UTF-8 character at bytes[at]; false on a malformed one.
bool DecodeUtf8(const std::vector<uint8_t>& bytes, size_t& at, char32_t& out) {
    uint8_t lead = bytes[at];
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
              : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + 1 + size_t(extra) > bytes.size()) return false;
    out = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) {
        uint8_t b = bytes[at + size_t(i)];
        if ((b & 0xC0) != 0x80) return false;
        out = out << 6 | (b & 0x3F);
    }
    at += 1 + size_t(extra);
    return true;
}

// PSF2 table: per glyph, UTF-8 characters; 0xFE starts the sequences,
// 0xFF ends the entry.
bool ReadPsf2Table(const std::vector<uint8_t>& bytes, size_t at, PsfFont& font, std::string& error) {
    for (uint32_t glyph = 0; glyph < font.GlyphCount; ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (at >= bytes.size()) {
                error = "truncated Unicode table";
                return false;
            }
            if (bytes[at] == 0xFF) {
                ++at;
                break;
            }
            if (bytes[at] == 0xFE) {
                inSequence = true;
                ++at;
                continue;
            }
            char32_t cp = 0;
            if (!DecodeUtf8(bytes, at, cp)) {
                error = "malformed UTF-8 in the Unicode table";
                return false;
            }
            if (!inSequence) font.GlyphOfCodePoint.try_emplace(cp, glyph);
        }
    }
    return true;
}

}  // namespace

bool ReadPsfFont(const std::string& path, PsfFont& font, std::string& error) {
    font = PsfFont{};
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes, error)) return false;

    size_t glyphsAt = 0;
    bool hasTable = false, psf2 = false;
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        uint8_t mode = bytes[2];
        font.GlyphCount = (mode & 0x01) ? 512 : 256;
        font.Width = 8;
        font.Height = bytes[3];
        font.BytesPerGlyph = bytes[3];
        hasTable = (mode & 0x06) != 0;
        glyphsAt = 4;
    } else if (bytes.size() >= 32 && Le32(&bytes[0]) == 0x864AB572) {
        uint32_t headerSize = Le32(&bytes[8]);
        hasTable = (Le32(&bytes[12]) & 1) != 0;
        font.GlyphCount = Le32(&bytes[16]);
        font.BytesPerGlyph = Le32(&bytes[20]);
        font.Height = int(Le32(&bytes[24]));
        font.Width = int(Le32(&bytes[28]));
        glyphsAt = headerSize;
        psf2 = true;
        if (font.Width <= 0 || font.Height <= 0 || font.Width > 64 || font.Height > 64 ||
            font.BytesPerGlyph != uint32_t(font.Height) * uint32_t((font.Width + 7) / 8) ||
            font.GlyphCount > 65536 || headerSize < 32) {
            error = path + ": not a usable PSF2 header";
            return false;
        }
    } else {
        error = path + ": not a PSF font";
        return false;
    }
    if (font.Height == 0) {
        error = path + ": glyphs of height 0";
        return false;
    }

    size_t glyphBytes = size_t(font.GlyphCount) * font.BytesPerGlyph;
    if (glyphsAt > bytes.size() || bytes.size() - glyphsAt < glyphBytes) {
        error = path + ": truncated glyphs";
        return false;
    }
    font.Glyphs.assign(bytes.begin() + long(glyphsAt), bytes.begin() + long(glyphsAt + glyphBytes));
    if (!hasTable) {
        error = path + ": the font has no Unicode table";
        return false;
    }
    size_t tableAt = glyphsAt + glyphBytes;
    bool ok = psf2 ? ReadPsf2Table(bytes, tableAt, font, error) : ReadPsf1Table(bytes, tableAt, font, error);
    if (!ok) error = path + ": " + error;
    return ok;
}

bool PickPcGlyphs(const PsfFont& font, PcGlyphSet& out, std::string& error) {
    out = PcGlyphSet{};
    if (font.Width != 8 || font.Height != 16 || font.BytesPerGlyph != 16) {
        error = "the font is " + std::to_string(font.Width) + " x " + std::to_string(font.Height) +
                ", not 8 x 16";
        return false;
    }
    for (int code = 1; code < 256; ++code) {
        auto found = font.GlyphOfCodePoint.find(Cp437CodePoints[code]);
        if (found == font.GlyphOfCodePoint.end()) {
            ++out.Missing;
            continue;
        }
        std::memcpy(out.Glyphs[size_t(code)].data(), &font.Glyphs[size_t(found->second) * 16], 16);
    }
    return true;
}

const char32_t Cp437CodePoints[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
