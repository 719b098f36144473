// Run files: what is written is read back the same; every way a file can be
// wrong is refused with its reason; a run fits only the program and data it
// was played with.
#include "host/run_file.h"
#include "host/host_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "tests/support/pc_test.h"

namespace {

// A run with a bit of everything: a midnight on the way, keys as checks
// looked and as a key read waited, a failed console line, the host's end.
RunFile SomeRun() {
    RunFile run;
    run.Program = "0.720";
    run.Data = {{"relef.bmp", true, 0x83efb907}, {"samolet3.3d", true, 0x00000001}, {"norvik.2d", false, 0}};
    pc::RunInputs& in = run.Inputs;
    in.Clock = pc::ClockGranularity::Exact;
    in.VirtualTime = false;
    in.StartOfDayMs = 86'399'000;
    in.Readings = {{{23, 59, 59, 0}, 40}, {{23, 59, 59, 99}, 1}, {{0, 0, 0, 0}, 300}, {{0, 0, 1, 5}, 7}};
    in.Keys = {{3, false, {'+', 0}}, {3, false, {0, 72}}, {3, true, {27, 0}}, {900, false, {13, 0}}};
    in.LookMs = {0, 1, 38, 38, 93, 5000, 70'000};
    in.FailedLines = {2, 7};
    in.End = pc::RunEnd::Host;
    in.EndCheckpoint = 12'345;
    in.EndMs = 70'100;
    return run;
}

TEST(RunFileTest, WhatIsWrittenIsReadBackTheSame) {
    for (const bool whole : {true, false}) {
        RunFile run = SomeRun();
        if (!whole) {
            run.Inputs = {};  // the shortest run: no reading, no key, no look
            run.Inputs.End = pc::RunEnd::Program;
        }
        const std::string bytes = EncodeRunFile(run);
        RunFile back;
        std::string problem;
        ASSERT_TRUE(DecodeRunFile(bytes, back, problem)) << problem;
        EXPECT_EQ(back.Program, run.Program);
        EXPECT_EQ(back.Data, run.Data);
        EXPECT_TRUE(back.Inputs == run.Inputs);
        EXPECT_EQ(EncodeRunFile(back), bytes);
    }
    // The first line says what the file is to someone who looks.
    const std::string bytes = EncodeRunFile(SomeRun());
    EXPECT_EQ(bytes.substr(0, bytes.find('\n')),
              "nk3d-run 1 nk3d=0.720 time=real clock=exact day=86399000 relef.bmp=83efb907 samolet3.3d=00000001 "
              "norvik.2d=missing");
}

TEST(RunFileTest, EveryShorterFileIsRefused) {
    const std::string bytes = EncodeRunFile(SomeRun());
    const size_t body = bytes.find('\n') + 1;
    for (size_t size = 0; size < bytes.size(); ++size) {
        RunFile back;
        std::string problem;
        EXPECT_FALSE(DecodeRunFile(std::string_view(bytes).substr(0, size), back, problem)) << size;
        if (size >= body) {
            EXPECT_EQ(problem, "truncated") << size;
        }
    }
}

TEST(RunFileTest, BadFilesAreRefusedWithTheirReason) {
    const std::string good = EncodeRunFile(SomeRun());
    const size_t body = good.find('\n') + 1;
    auto withRun = [](void (*change)(RunFile&)) {
        RunFile run = SomeRun();
        change(run);
        return EncodeRunFile(run);
    };
    struct Case {
        std::string Bytes;
        std::string Problem;
    };
    std::string flipped = good;
    flipped[body + 5] = char(flipped[body + 5] ^ 0x10);
    std::string longer = good + "x";
    const Case cases[] = {
        {"", "not a run file"},
        {"\x89PNG\r\n\x1a\n", "not a run file"},
        {"seq\tms\tmode\n1\t0\t13h\n", "not a run file"},
        {"nk3d-runner 1\n", "not a run file"},
        {"nk3d-run one\n", "not a run file"},
        {"nk3d-run 2 nk3d=0.800 and more\n", "a run file of version 2; this nk3d reads version 1"},
        {"nk3d-run 1 nk3d=0.720\n", "damaged (its first line)"},
        {"nk3d-run 1 nk3d=0.720 time=real clock=bios day=90000000 relef.bmp=missing samolet3.3d=missing "
         "norvik.2d=missing\n",
         "damaged (its first line)"},
        {"nk3d-run 1 " + std::string(600, 'x'), "damaged (its first line)"},
        {flipped, "damaged (its checksum does not match)"},
        {longer, "damaged (bytes after its end)"},
        {withRun([](RunFile& r) { std::swap(r.Inputs.Keys[1], r.Inputs.Keys[3]); }),
         "key 3 is out of order (at key check 3 after 900)"},
        {withRun([](RunFile& r) { r.Inputs.Keys[0].Check = 0; }),
         "key 1 is out of order (at key check 0 after the start)"},
        {withRun([](RunFile& r) { std::swap(r.Inputs.Keys[1].Waited, r.Inputs.Keys[2].Waited); }),
         "key 3 is out of order (at key check 3 after 3)"},
        {withRun([](RunFile& r) {
             r.Inputs.Readings[3].Reading = {23, 0, 0, 0};
         }),
         "clock reading 4 is out of order (23:00:00.00 after 00:00:00.00)"},
        {withRun([](RunFile& r) { r.Inputs.Readings[1].Reading = r.Inputs.Readings[0].Reading; }),
         "clock reading 2 is out of order (23:59:59.00 after 23:59:59.00)"},
        {withRun([](RunFile& r) { r.Inputs.Readings[2].Count = 0; }), "damaged (clock reading 3 was read no times)"},
        {withRun([](RunFile& r) { r.Inputs.End = pc::RunEnd::Open; }), "damaged (it does not say how the run ended)"},
        {withRun([](RunFile& r) {
             r.Inputs.FailedLines = {7, 2};
         }),
         "damaged (failed console line 2 is out of order)"},
    };
    for (const Case& c : cases) {
        RunFile back;
        std::string problem;
        EXPECT_FALSE(DecodeRunFile(c.Bytes, back, problem)) << c.Problem;
        EXPECT_EQ(problem, c.Problem);
    }
}

TEST(RunFileTest, ARunFitsOnlyTheProgramAndDataItPlayedWith) {
    const RunFile run = SomeRun();
    const std::vector<DataFileMark> same = run.Data;
    struct Case {
        std::string Program;
        std::vector<DataFileMark> Data;
        std::string Problem;  // empty: it fits
    };
    std::vector<DataFileMark> otherModel = same, noHeights = same, logoNow = same;
    otherModel[1].Crc = 0x12345678;
    noHeights[0] = {"relef.bmp", false, 0};
    logoNow[2] = {"norvik.2d", true, 0x5a14c43d};
    const Case cases[] = {
        {"0.720", same, ""},
        {"0.721", same, "saved by nk3d 0.720; this is nk3d 0.721, which may play it otherwise"},
        {"0.720", otherModel, "played with another samolet3.3d (CRC 00000001, this one's 12345678)"},
        {"0.720", noHeights, "played with relef.bmp, which is missing here"},
        {"0.720", logoNow, "played without norvik.2d, which is there now"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(RunFitsHere(run, c.Program, c.Data, problem), c.Problem.empty()) << c.Problem;
        EXPECT_EQ(problem, c.Problem);
    }
}

TEST(RunFileTest, DataFilesAreMarkedByTheirCrc) {
    pctest::TempFolder folder;
    folder.Write("relef.bmp", std::string_view("123456789"));  // the CRC-32 check value's input
    folder.MakeFolder("norvik.2d");
    const std::vector<DataFileMark> marks = MarkDataFiles(folder.Path());
    const std::vector<DataFileMark> expected = {
        {"relef.bmp", true, 0xcbf43926}, {"samolet3.3d", false, 0}, {"norvik.2d", false, 0}};
    EXPECT_EQ(marks, expected);
}

TEST(RunFileTest, ReadingAndWritingWholeFiles) {
    pctest::TempFolder folder;
    const std::string path = folder.Path() + "/a.run";
    std::string problem;
    PendingFile file(path, "cannot save the run");
    ASSERT_TRUE(WriteRunFile(file, SomeRun(), problem)) << problem;
    RunFile back;
    ASSERT_TRUE(ReadRunFile(path, back, problem)) << problem;
    EXPECT_TRUE(back.Inputs == SomeRun().Inputs);
    EXPECT_FALSE(ReadRunFile(folder.Path() + "/none.run", back, problem));
    EXPECT_EQ(problem, "No such file or directory");
    EXPECT_FALSE(ReadRunFile(folder.Path(), back, problem));
    EXPECT_EQ(problem, "a folder, not a run file");
    EXPECT_FALSE(ReadRunFile("/dev/zero", back, problem));
    EXPECT_EQ(problem, "not a run file");
    try {
        PendingFile nowhere(folder.Path() + "/no/such/a.run", "cannot save the run");
        ADD_FAILURE() << "a run file in a folder that is not there";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos) << error.what();
    }
}

// The demo played headless with a few keys; at checkpoint at the host
// either takes the run so far and lets it go on, or ends it there. The
// kinds of the checkpoints passed into kinds.
pc::RunInputs PlayedUpTo(uint64_t at, bool endThere, std::vector<pc::Checkpoint>* kinds = nullptr) {
    pc::Settings settings = pctest::VirtualSettings();
    settings.DataFolder = NK3D_DATA_DIR;
    settings.Keys = {pctest::CharAt(2000, '+'), pctest::CharAt(3000, 27), pctest::CharAt(9000, 27)};
    pc::PowerOn(settings);
    pctest::RecordingHost host;
    pc::RunInputs taken;
    host.OnEach = [&](pc::Checkpoint) {
        if (pc::Stats.Checkpoints != at) return;
        if (endThere) pc::Halt(0);
        taken = RunSoFar({}).Inputs;
    };
    pc::AttachHost(&host);
    pc::Boot(DemoProgram);
    pc::AttachHost(nullptr);
    if (kinds != nullptr) *kinds = host.Kinds();
    return endThere ? pc::Received() : taken;
}

// What the page saves while a run goes on is what the run would have saved
// had its host ended it there: at a key test's checkpoint, a clock
// reading's (before its value), a delay's, the key read's; and a run that is
// over, as it is.
TEST(RunFileTest, TheRunSoFarIsTheRunEndedThere) {
    std::vector<pc::Checkpoint> kinds;
    PlayedUpTo(0, false, &kinds);
    std::vector<uint64_t> places;  // checkpoints from 1
    for (const pc::Checkpoint kind :
         {pc::Checkpoint::KeyTest, pc::Checkpoint::ClockReading, pc::Checkpoint::Delay, pc::Checkpoint::KeyRead}) {
        const auto first = std::find(kinds.begin(), kinds.end(), kind);
        ASSERT_NE(first, kinds.end());
        places.push_back(uint64_t(first - kinds.begin()) + 1);
        const auto last = std::find(kinds.rbegin(), kinds.rend(), kind);
        places.push_back(uint64_t(kinds.rend() - last));
    }
    places.push_back(kinds.size() / 2);
    for (const uint64_t at : places) {
        const pc::RunInputs soFar = PlayedUpTo(at, false);
        const pc::RunInputs ended = PlayedUpTo(at, true);
        EXPECT_EQ(soFar.End, pc::RunEnd::Host) << at;
        EXPECT_TRUE(soFar == ended) << "at checkpoint " << at;
    }
    PlayedUpTo(0, false);
    const RunFile over = RunSoFar(MarkDataFiles(NK3D_DATA_DIR));
    EXPECT_EQ(over.Inputs.End, pc::RunEnd::Program);
    EXPECT_TRUE(over.Inputs == pc::Received());
    std::string problem;
    EXPECT_TRUE(RunFitsHere(over, "0.720", MarkDataFiles(NK3D_DATA_DIR), problem)) << problem;
}

}  // namespace
