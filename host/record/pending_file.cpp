// Temporary names for recordings: created beside the target so that the
// final rename stays within one file system.
#include "host/record/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_error.h"

std::string RecordingError(const std::string& target, const std::string& why) {
    return "cannot record " + target + ": " + (why.empty() ? std::string(std::strerror(errno)) : why);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

PendingFile::PendingFile(const std::string& target) : Target_(target) {
    if (NameOf(target).empty()) throw HostError(RecordingError(target, "the name is a folder"));
    struct stat info {};
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw HostError(RecordingError(target, "the name is a folder"));
    std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".nk3d-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (Fd_ < 0) throw HostError(RecordingError(target));
    Temp_ = name.data();
    // mkstemp makes the file private; the finished recording gets the usual
    // permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(Fd_, 0666 & ~mask) != 0) {
        const int error = errno;
        close(Fd_);
        unlink(Temp_.c_str());
        errno = error;
        throw HostError(RecordingError(target));
    }
}

PendingFile::~PendingFile() {
    if (Fd_ >= 0) close(Fd_);
    if (!Committed_) unlink(Temp_.c_str());
}

int PendingFile::TakeDescriptor() {
    const int fd = Fd_;
    Fd_ = -1;
    return fd;
}

bool PendingFile::Commit(std::string& why) {
    if (Fd_ >= 0) {
        close(Fd_);
        Fd_ = -1;
    }
    if (rename(Temp_.c_str(), Target_.c_str()) != 0) {
        why = RecordingError(Target_);
        return false;
    }
    Committed_ = true;
    return true;
}

PendingFolder::PendingFolder(const std::string& targetFolder, const std::string& target) {
    std::string pattern = targetFolder + "/.nk3d-frames-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw HostError(RecordingError(target));
    Path_ = name.data();
}

void PendingFolder::Remove() {
    if (Path_.empty()) return;
    if (DIR* folder = opendir(Path_.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((Path_ + "/" + name).c_str());
        }
        closedir(folder);
    }
    rmdir(Path_.c_str());
    Path_.clear();
}
