// Finding the data files that were built with the program, relative to the
// executable, so that nk3d plays from any current folder.
#include "host/data_folder.h"

#include <system_error>

#include "host/host_error.h"

namespace fs = std::filesystem;

std::vector<fs::path> DataFolderCandidates(const fs::path& exeFolder) {
    return {exeFolder / "data", (exeFolder / NK3D_DATA_FROM_BINDIR).lexically_normal()};
}

fs::path DataFolderFor(const fs::path& exeFolder) {
    for (const fs::path& candidate : DataFolderCandidates(exeFolder)) {
        std::error_code error;
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return {};
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) throw HostError("the program's own location is unknown (" + error.message() + ")");
    return exe.parent_path();
}

std::string DefaultDataFolder() {
    fs::path exeFolder;
    try {
        exeFolder = ProgramFolder();
    } catch (const HostError& error) {
        throw HostError(std::string("nk3d: cannot find the data folder: ") + error.what() +
                        "; name the folder with --data DIR");
    }
    const fs::path found = DataFolderFor(exeFolder);
    if (!found.empty()) return found.string();
    std::string looked;
    for (const fs::path& candidate : DataFolderCandidates(exeFolder)) {
        looked += looked.empty() ? "" : " and ";
        looked += candidate.string();
    }
    throw HostError("nk3d: cannot find the data folder (looked in " + looked + "); name it with --data DIR");
}
