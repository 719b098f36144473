// libchafa draws the mode 13h picture; the canvas is kept while the area
// stays the same, so a frame costs one conversion and one print.
#include "host/terminal/graphics.h"

#include <chafa.h>

#include <vector>

namespace {

constexpr int Width = 320, Height = 200;  // the mode 13h picture

TerminalGraphics Detect(ChafaTermInfo* info) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return TerminalGraphics::Kitty;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return TerminalGraphics::Sixels;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) return TerminalGraphics::Truecolor;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) return TerminalGraphics::Colors256;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) return TerminalGraphics::Colors16;
    return TerminalGraphics::Plain;
}

ChafaCanvasMode CanvasMode(TerminalGraphics kind) {
    switch (kind) {
    case TerminalGraphics::Colors256:
        // The 16 colours the user may have restyled are left out.
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case TerminalGraphics::Colors16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case TerminalGraphics::Plain: return CHAFA_CANVAS_MODE_FGBG;
    default: return CHAFA_CANVAS_MODE_TRUECOLOR;
    }
}

}  // namespace

struct PicturePainter::Chafa {
    ChafaTermInfo* Info = nullptr;
    ChafaSymbolMap* Symbols = nullptr;
    ChafaCanvas* Canvas = nullptr;
    CellArea CanvasArea;            // what Canvas was made for
    bool CanvasImages = false;
    std::vector<uint8_t> Rgba = std::vector<uint8_t>(size_t(Width) * Height * 4);

    ~Chafa() {
        if (Canvas != nullptr) chafa_canvas_unref(Canvas);
        if (Symbols != nullptr) chafa_symbol_map_unref(Symbols);
        if (Info != nullptr) chafa_term_info_unref(Info);
    }
};

PicturePainter::PicturePainter(char** environment, bool utf8) : Chafa_(std::make_unique<Chafa>()) {
    // One thread: a picture of the demo is small work, and chafa's threads
    // cost more in starting and waking than they save.
    chafa_set_n_threads(1);
    Chafa_->Info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
    Kind_ = Detect(Chafa_->Info);
    Chafa_->Symbols = chafa_symbol_map_new();
    // Block elements suit big square pixels; without UTF-8 only ASCII is safe.
    chafa_symbol_map_add_by_tags(Chafa_->Symbols,
                                 ChafaSymbolTags((utf8 ? CHAFA_SYMBOL_TAG_BLOCK : CHAFA_SYMBOL_TAG_ASCII) |
                                                 CHAFA_SYMBOL_TAG_SPACE));
}

PicturePainter::~PicturePainter() = default;

void PicturePainter::Paint(const Picture& picture, const CellArea& area, const TerminalSize& size, std::string& out) {
    Chafa& chafa = *Chafa_;
    // Images need the cell size in pixels; a terminal that does not tell
    // gets character cells.
    const bool images = DrawsImages() && size.CellWidth > 0 && size.CellHeight > 0;
    if (chafa.Canvas == nullptr || !(chafa.CanvasArea == area) || chafa.CanvasImages != images) {
        if (chafa.Canvas != nullptr) chafa_canvas_unref(chafa.Canvas);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, area.Columns, area.Rows);
        chafa_canvas_config_set_symbol_map(config, chafa.Symbols);
        if (images) {
            chafa_canvas_config_set_cell_geometry(config, size.CellWidth, size.CellHeight);
            chafa_canvas_config_set_pixel_mode(
                config, Kind_ == TerminalGraphics::Kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        } else {
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
            chafa_canvas_config_set_canvas_mode(
                config, DrawsImages() ? CHAFA_CANVAS_MODE_TRUECOLOR : CanvasMode(Kind_));
        }
        // Fast enough to keep up with the demo; the pictures are flat colours.
        chafa_canvas_config_set_work_factor(config, 0.2f);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        // A cell's two colours as the median of its pixels: colours the
        // picture has rather than blends of them, and faster to find.
        chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa.Canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
        chafa.CanvasArea = area;
        chafa.CanvasImages = images;
    }

    uint8_t* rgba = chafa.Rgba.data();
    for (size_t i = 0; i < size_t(Width) * Height; ++i, rgba += 4) {
        const Rgb& c = picture.Palette[picture.Pixels[i]];
        rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b, rgba[3] = 255;
    }
    chafa_canvas_draw_all_pixels(chafa.Canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa.Rgba.data(), Width, Height,
                                 Width * 4);
    GString* printed = chafa_canvas_print(chafa.Canvas, chafa.Info);
    if (images) {
        // Kitty keeps every image it was sent: the last frame's goes first.
        if (Kind_ == TerminalGraphics::Kitty) out += "\x1b_Ga=d\x1b\\";
        AppendCursorTo(out, area.Row, area.Column);
        out.append(printed->str, printed->len);
    } else {
        // Line by line, each put in its place in the area.
        int row = area.Row;
        size_t start = 0;
        while (start <= printed->len) {
            size_t end = start;
            while (end < printed->len && printed->str[end] != '\n') ++end;
            AppendCursorTo(out, row++, area.Column);
            out.append(printed->str + start, end - start);
            start = end + 1;
        }
    }
    g_string_free(printed, TRUE);
    out += "\x1b[0m";
}
