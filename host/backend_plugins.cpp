// Loading the backend modules: found beside the program in a build tree
// (build/backends/), else where the install rules put them, from the
// program's own folder; never through a search path, so that nothing in
// the environment can choose the code that is run.
#include "host/backend_plugins.h"

#include <dlfcn.h>

#include <filesystem>

#include "host/data_folder.h"
#include "host/host_error.h"

namespace fs = std::filesystem;

namespace {

struct Plugin {
    const char* File;
    const char* Symbol;
    const char* What;
    const void* Entry = nullptr;  // the exported backend, once loaded
};

Plugin WindowPlugin{"nk3d-window.so", WindowPluginSymbol, "the window display"};
Plugin TerminalPlugin{"nk3d-terminal.so", TerminalPluginSymbol, "the terminal display"};
Plugin RecordPlugin{"nk3d-record.so", RecordPluginSymbol, "the recorders"};

fs::path PluginPath(const char* file) {
    const fs::path exeFolder = ProgramFolder();
    const fs::path inBuildTree = exeFolder / "backends" / file;
    std::error_code error;
    if (fs::exists(inBuildTree, error)) return inBuildTree;
    return (exeFolder / NK3D_PLUGINS_FROM_BINDIR / file).lexically_normal();
}

// The module stays loaded to the end: the exit procedures may still call it.
const void* Load(Plugin& plugin) {
    if (plugin.Entry != nullptr) return plugin.Entry;
    const std::string path = PluginPath(plugin.File).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) throw HostError(std::string("cannot load ") + plugin.What + ": " + dlerror());
    plugin.Entry = dlsym(module, plugin.Symbol);
    if (plugin.Entry == nullptr) throw HostError(std::string("cannot load ") + plugin.What + ": " + dlerror());
    return plugin.Entry;
}

const DisplayBackend& Window() { return *static_cast<const DisplayBackend*>(Load(WindowPlugin)); }
const DisplayBackend& Terminal() { return *static_cast<const DisplayBackend*>(Load(TerminalPlugin)); }

}  // namespace

DisplayBackend WindowPluginBackend() {
    return {[] { return Window().Reachable(); }, [](const Options& options) { return Window().Open(options); }};
}

DisplayBackend TerminalPluginBackend() {
    return {[] { return Terminal().Reachable(); }, [](const Options& options) { return Terminal().Open(options); }};
}

std::unique_ptr<Recorder> OpenPluginRecorder(const std::string& path, RecordingKind kind) {
    return static_cast<const RecorderBackend*>(Load(RecordPlugin))->Open(path, kind);
}
