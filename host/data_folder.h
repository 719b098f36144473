// Where the data files built with the program are: the default for --data.
#pragma once

#include <filesystem>
#include <string>

// The data folder for an executable in exeFolder: exeFolder/data (a build
// tree: build/data beside build/nk3d), else exeFolder/../share/nk3d/data (an
// installed copy). When neither exists, the first, so that the program's
// run-time error names the place it looked.
std::filesystem::path DataFolderFor(const std::filesystem::path& exeFolder);

// DataFolderFor the running executable (/proc/self/exe); "." if that
// cannot be read.
std::string DefaultDataFolder();
