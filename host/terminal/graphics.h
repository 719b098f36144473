// Mode 13h pictures in the terminal, drawn by libchafa in the best way the
// terminal offers: kitty or sixel graphics, else character cells in
// truecolor, 256 or 16 colours.
#pragma once

#include <memory>
#include <string>

#include "host/screen/picture.h"
#include "host/terminal/screen.h"

enum class TerminalGraphics : uint8_t { Kitty, Sixels, Truecolor, Colors256, Colors16, Plain };

class PicturePainter {
public:
    // Looks at the environment as chafa's own tools do (TERM, TERM_PROGRAM,
    // the variables terminals set); utf8: the terminal shows UTF-8.
    PicturePainter(char** environment, bool utf8);
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    TerminalGraphics Kind() const { return Kind_; }
    // Whether the picture is drawn as an image (kitty, sixels): it must not
    // reach the last row, or the terminal scrolls.
    bool DrawsImages() const { return Kind_ == TerminalGraphics::Kitty || Kind_ == TerminalGraphics::Sixels; }
    // Appends the picture drawn into area; whole: all of it, else only what
    // changed since the last picture painted (the terminal shows that one).
    void Paint(const Picture& picture, const CellArea& area, const TerminalSize& size, bool whole, std::string& out);

    // The cells the last Paint converted and printed.
    int CellsPainted() const { return CellsPainted_; }

private:
    struct Chafa;
    int CellsPainted_ = 0;
    std::unique_ptr<Chafa> Chafa_;
    TerminalGraphics Kind_ = TerminalGraphics::Plain;
};
