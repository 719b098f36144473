// The built nk3d recording the whole demo headless: every frame of the GIF
// is a picture the frame log saw, in order, down to the credits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/credits.h"
#include "host/picture.h"
#include "tests/record/gif_frames.h"
#include "tests/support/pc_test.h"

namespace {

namespace fs = std::filesystem;
using rectest::Gif;
using rectest::GifFrame;
using rectest::LogLine;

// The text screens the demo shows, by the CRC of their cells, as drawn.
std::map<uint32_t, std::vector<uint32_t>> KnownTextScreens() {
    std::map<uint32_t, std::vector<uint32_t>> screens;
    Picture picture;
    pc::PowerOn(pctest::VirtualSettings());  // the blank screen of power-on
    CapturePicture(picture);
    screens[rectest::Crc32(&pc::Console.Cells[0][0][0], sizeof pc::Console.Cells)] = rectest::ColorsOf(picture);
    pc::BiosSetVideoMode(pc::Mode13h);
    ShowCredits();
    CapturePicture(picture);
    screens[rectest::Crc32(&pc::Console.Cells[0][0][0], sizeof pc::Console.Cells)] = rectest::ColorsOf(picture);
    return screens;
}

bool Matches(const GifFrame& frame, const LogLine& line, const std::map<uint32_t, std::vector<uint32_t>>& text) {
    if (line.Mode == "text") {
        const auto known = text.find(line.Picture);
        return known != text.end() && frame.Colors == known->second;
    }
    const auto indices = rectest::Undouble(frame);
    const auto dac = rectest::DacOf(frame.Table);
    return indices && dac && rectest::Crc32(indices->data(), indices->size()) == line.Picture &&
           rectest::Crc32(dac->data(), dac->size()) == line.Palette;
}

// Every frame one of the logged pictures, in order, the last the log's
// last; returns the index of the log line each frame matched.
std::vector<size_t> MatchFrames(const Gif& gif, const std::vector<LogLine>& log) {
    const auto text = KnownTextScreens();
    std::vector<size_t> matched;
    size_t next = 0;
    for (size_t f = 0; f < gif.Frames.size(); ++f) {
        size_t line = next;
        while (line < log.size() && !Matches(gif.Frames[f], log[line], text)) ++line;
        if (line == log.size()) {
            ADD_FAILURE() << "frame " << f << " is none of the logged pictures after line " << next + 1;
            break;
        }
        matched.push_back(line);
        next = line + 1;
    }
    return matched;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int TotalDelay(const Gif& gif) {
    int total = 0;
    for (const GifFrame& frame : gif.Frames) total += frame.Delay;
    return total;
}

class RecordDemoTest : public ::testing::Test {
protected:
    pctest::TempFolder Folder;
    std::string At(const std::string& name) const { return Folder.Path() + "/" + name; }
};

TEST_F(RecordDemoTest, GifOfTheWholeDemoShowsWhatTheFrameLogSaw) {
    ASSERT_EQ(rectest::RunNk3d({"--display", "none", "--record", "x.gif", "--frame-log", "log.txt"}, Folder.Path()), 0)
        << rectest::ReadText(At("err.txt"));
    const std::vector<LogLine> log = rectest::ReadFrameLog(At("log.txt"));
    ASSERT_GT(log.size(), 100u);
    Gif gif;
    std::string error;
    ASSERT_TRUE(rectest::ReadGif(At("x.gif"), gif, error)) << error;
    EXPECT_EQ(gif.Width, 640);
    EXPECT_EQ(gif.Height, 400);
    EXPECT_TRUE(gif.Loops);
    ASSERT_GT(gif.Frames.size(), 100u);
    EXPECT_LE(gif.Frames.size(), log.size());

    const std::vector<size_t> matched = MatchFrames(gif, log);
    ASSERT_EQ(matched.size(), gif.Frames.size());
    EXPECT_EQ(matched.back(), log.size() - 1) << "the GIF ends on the credits";
    EXPECT_EQ(log.back().Mode, "text");
    for (const GifFrame& frame : gif.Frames) EXPECT_GE(frame.Delay, 2);
    // As long as the run: past the last new picture, by the credits' one-second wait.
    const int total = TotalDelay(gif);
    EXPECT_GE(total, int(log.back().Ms / 10) + 100);
    EXPECT_LE(total, int(log.back().Ms / 10) + 110);
    // A frame starts no later than its picture was shown, and no earlier
    // than the first change after the frame before it.
    int start = 0;
    for (size_t f = 1; f + 1 < gif.Frames.size(); ++f) {
        start += gif.Frames[f - 1].Delay;
        EXPECT_LE(start, int(log[matched[f]].Ms / 10)) << "frame " << f;
        EXPECT_GE(start, int(log[matched[f - 1] + 1].Ms / 10)) << "frame " << f;
    }
    EXPECT_EQ(FilesIn(Folder.Path()), (std::vector<std::string>{"err.txt", "log.txt", "out.txt", "x.gif"}));
}

}  // namespace
