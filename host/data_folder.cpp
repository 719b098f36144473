// Finding the data files that were built with the program, relative to the
// executable, so that nk3d plays from any current folder.
#include "host/data_folder.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path DataFolderFor(const fs::path& exeFolder) {
    std::error_code error;
    const fs::path beside = exeFolder / "data";
    if (fs::is_directory(beside, error)) return beside;
    const fs::path installed = exeFolder / ".." / "share" / "nk3d" / "data";
    if (fs::is_directory(installed, error)) return installed.lexically_normal();
    return beside;
}

std::string DefaultDataFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return ".";
    return DataFolderFor(exe.parent_path()).string();
}
