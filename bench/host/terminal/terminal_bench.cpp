// What one picture costs the terminal display in an 80 x 24 terminal: the
// mode 13h picture through chafa, and the text screen as ANSI text. The
// items per second are pictures per second.
#include <benchmark/benchmark.h>

#include <string>

#include "host/screen/picture.h"
#include "host/terminal/graphics.h"
#include "host/terminal/screen.h"
#include "platform/host.h"

namespace {

// Terminals as chafa's detection sees them.
char TermXterm[] = "TERM=xterm-256color";
char ColorTerm[] = "COLORTERM=truecolor";
char TermTmux[] = "TERM=tmux-256color";
char Tmux[] = "TMUX=/tmp/tmux-0/default,1,0";
char* TruecolorEnv[] = {TermXterm, ColorTerm, nullptr};
char* TmuxEnv[] = {TermTmux, Tmux, nullptr};

// A busy picture that changes every time: diagonal bands moving along.
void Draw(Picture& picture, int frame) {
    pc::BiosSetVideoMode(pc::Mode13h);
    for (uint32_t i = 0; i < pc::VisibleBytes; ++i) pc::Vga.Window[i] = uint8_t((i % 320 + i / 320 + uint32_t(frame)) / 8);
    CapturePicture(picture);
}

void BM_PaintPicture80x24(benchmark::State& state) {
    pc::Settings settings;
    pc::PowerOn(settings);
    PicturePainter painter(state.range(0) == 0 ? TruecolorEnv : TmuxEnv, true);
    const TerminalSize size{80, 24, 0, 0};
    const CellArea area = LayOut(false, size, false).Picture;
    Picture picture;
    std::string out;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Draw(picture, frame++);
        out.clear();
        state.ResumeTiming();
        painter.Paint(picture, area, size, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes/picture"] = double(out.size());
}
BENCHMARK(BM_PaintPicture80x24)->ArgName("tmux")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextScreen80x24(benchmark::State& state) {
    pc::Settings settings;
    pc::PowerOn(settings);
    for (int row = 0; row < pc::TextRows; ++row) {
        for (int column = 0; column < pc::TextColumns; ++column) {
            pc::Console.Cells[row][column][0] = uint8_t('A' + (row + column) % 26);
            pc::Console.Cells[row][column][1] = uint8_t(column / 5);
        }
    }
    std::string out;
    for (auto _ : state) {
        out.clear();
        AppendTextScreen(out, pc::Console.Cells, 24, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextScreen80x24);

}  // namespace
