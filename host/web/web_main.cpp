// The web build's entry: the page asks whether its URL's query is good,
// then calls nk3d_play with it once the data files are in place, and again
// for each "play again" and each run file it is given: the same program in
// the same memory, the PC powered on again as the player's restart does.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "host/player.h"
#include "host/run_file.h"
#include "host/session.h"
#include "host/web/web_display.h"
#include "host/web/web_options.h"
#include "platform/charset.h"
#include "platform/host.h"

namespace {

// Where the page puts the data files and reads the frame log, in the
// program's own file system.
constexpr const char* DataFolder = "/data";
constexpr const char* FrameLogFile = "/frame-log.tsv";

// The page is the one display of the web build, and stands where the
// window stands in the native program: always there, and the one chosen.
bool PageReachable() { return true; }

// A poster: the demo played in virtual time with nothing shown, up to a
// moment, whose picture is then the page's.
class PosterHost final : public pc::Host {
public:
    explicit PosterHost(uint64_t ms) : Ms_(ms) {}
    void OnCheckpoint(pc::Checkpoint kind) override {
        // The last checkpoint comes after the program has ended: no Halt there.
        if (Shown || kind == pc::Checkpoint::ProgramEnd || pc::MillisecondsSinceStart() < Ms_) return;
        ShowScreenOnPage();
        Shown = true;
        pc::Halt(0);
    }
    bool Shown = false;

private:
    uint64_t Ms_;
};

}  // namespace

// The page's message for a query it cannot take; empty for a good one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_query_problem(const char* query) {
    static std::string problem;
    problem = ReadPageQuery(query, FrameLogFile).Problem;
    return problem.c_str();
}

// The page's switches in a query: 1 frame-log, 2 timedemo, 4 embed.
extern "C" EMSCRIPTEN_KEEPALIVE int nk3d_query_switches(const char* query) {
    const PageQuery page = ReadPageQuery(query, FrameLogFile);
    return (page.FrameLog ? 1 : 0) | (page.Timedemo ? 2 : 0) | (page.Embed ? 4 : 0);
}

// The time t= starts the player at, in milliseconds (0: the start): the
// page's first play starts there.
extern "C" EMSCRIPTEN_KEEPALIVE double nk3d_query_start_ms(const char* query) {
    return static_cast<double>(ReadPageQuery(query, FrameLogFile).StartMs);
}

// The query of a link to the page at the PC's time ms: "copy link".
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_share_query(const char* query, double ms) {
    static std::string shared;
    shared = ShareQuery(query, ms > 0 ? static_cast<uint64_t>(ms) : 0);
    return shared.c_str();
}

// A scene's name as the status line says it ("surface", "terrain", ...).
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_scene_name(int scene) {
    return scene >= 0 && scene < SceneCount ? SceneName(Scene(scene)) : "";
}

// Where each scene begins in the demo played untouched, and its end: what
// the page's seek bar shows of a run until the run itself has told it.
extern "C" EMSCRIPTEN_KEEPALIVE double nk3d_untouched_ms(int scene) {
    if (scene >= 0 && scene < SceneCount) return static_cast<double>(UntouchedSceneMs[size_t(scene)]);
    return static_cast<double>(UntouchedEndMs);
}

// Why the run file the page put at path (a file given it under the name
// name) cannot be played here, in the page's words; empty when it can.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_run_file_problem(const char* path, const char* name) {
    static std::string problem;
    RunFile run;
    std::string why;
    problem.clear();
    if (!ReadRunFile(path, run, why) || !RunFitsHere(run, NK3D_VERSION, MarkDataFiles(DataFolder), why))
        problem = "The file " + QuotedForMessage(name) + " cannot be played: " + why + ".";
    return problem.c_str();
}

// The last run, as a run file to save (the page calls it once the play has
// ended; while one plays, the display saves the run so far): its bytes'
// address, their count into size.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_run_file(int* size) {
    static std::string bytes;
    bytes = EncodeRunFile(RunSoFar(MarkDataFiles(DataFolder)));
    *size = static_cast<int>(bytes.size());
    return bytes.data();
}

// The characters of the text screen, 25 lines of 80 (code page 437 as
// UTF-8, the blank codes 0 and 255 as spaces): what the page offers its
// tests and a reader that wants the credits as text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nk3d_screen_text() {
    static std::string text;
    text.clear();
    for (int row = 0; row < pc::TextRows; ++row) {
        for (int column = 0; column < pc::TextColumns; ++column) {
            const uint8_t code = pc::Console.Cells[row][column][0];
            pc::AppendUtf8(text, code == 0 || code == 255 ? U' ' : pc::Cp437CodePoints[code]);
        }
        text.push_back('\n');
    }
    return text.c_str();
}

// The PC's screen as it stands, to the page: after a run with no display
// (a timedemo), its last picture.
extern "C" EMSCRIPTEN_KEEPALIVE void nk3d_show_screen() { ShowScreenOnPage(); }

// Plays the demo in virtual time with nothing shown up to ms milliseconds
// and shows that picture: 1 when it was shown, 0 when the program ended
// before (a data file missing).
extern "C" EMSCRIPTEN_KEEPALIVE int nk3d_poster(uint32_t ms) {
    pc::Settings settings;
    settings.VirtualTime = true;
    settings.DataFolder = DataFolder;
    pc::PowerOn(settings);
    PosterHost host(ms);
    pc::AttachHost(&host);
    pc::Boot(DemoProgram);
    pc::AttachHost(nullptr);
    return host.Shown ? 1 : 0;
}

// Plays the demo once, or the run file at runFile (empty: none) with the
// query's other options, the player sent to startMs first (0: the start);
// the exit code, as the native program's (64 for a query the page cannot
// take, which it reports itself).
extern "C" EMSCRIPTEN_KEEPALIVE int nk3d_play(const char* query, const char* runFile, double startMs) {
    // The runtime starts with a umask of 0777, which makes every new file
    // one that nobody may open (the frame log's, made beside its place and
    // reopened): a shell's usual one instead.
    umask(022);
    const PageQuery page = ReadPageQuery(query, FrameLogFile);
    if (!page.Problem.empty()) return UsageExitCode;
    std::vector<std::string> arguments{"nk3d", "--data", DataFolder};
    for (size_t i = 0; i < page.Arguments.size(); ++i) {
        // A run file has its own keys and clock.
        const std::string& argument = page.Arguments[i];
        if (*runFile != '\0' && (argument == "--keys" || argument == "--clock")) {
            ++i;
            continue;
        }
        arguments.push_back(argument);
    }
    if (*runFile != '\0') arguments.insert(arguments.end(), {"--play-run", runFile});
    StartPageAt(startMs > 0 ? static_cast<uint64_t>(startMs) : 0);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());

    Backends backends;
    backends.Window = {PageReachable, OpenPageDisplay};
    return PlayFromCommandLine(static_cast<int>(argv.size()), argv.data(), backends, DemoProgram);
}
