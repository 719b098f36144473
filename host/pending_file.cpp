// Outputs made as temporaries beside their targets and put in place only
// when complete, never over a file that appeared meanwhile.
#include "host/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/exit_signals.h"
#include "host/host_error.h"

namespace {

#if defined(__linux__) && defined(O_TMPFILE)
// Hard links to the descriptor of a file without a name, to give it one at
// the end, go through /proc (an unprivileged linkat cannot name the
// descriptor itself).
bool CanNameUnnamedFiles() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}
#endif

// The longest file name the folder takes.
size_t NameLimit(const std::string& folder) {
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// ".NAME.nk3d-" for a temporary of name in folder, NAME shortened (never in
// the middle of a UTF-8 character) so that the six characters that follow
// still fit the folder's limit.
std::string TemporaryStem(const std::string& folder, const std::string& name) {
    constexpr size_t Around = 1 + 6 + 6;  // ".", ".nk3d-", XXXXXX
    const size_t limit = NameLimit(folder);
    size_t keep = name.size();
    if (limit < Around + 1) keep = 0;
    else if (keep > limit - Around) keep = limit - Around;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    std::string stem(1, '.');
    stem.append(name, 0, keep);
    stem.append(".nk3d-");
    return stem;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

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

bool OutputPlace(const std::string& name, std::string& place) {
    std::string path = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            place = path;
            return true;
        }
        std::vector<char> link(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size()) {
            place = path;
            return true;
        }
        const std::string to(link.data(), static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return false;
}

bool IdentityOf(const std::string& name, FileIdentity& identity) {
    // A file that exists is itself, however it is reached (/proc's links to
    // descriptors included, which name no path).
    struct stat info {};
    if (stat(name.c_str(), &info) == 0) {
        identity = {true, info.st_dev, info.st_ino, {}};
        return true;
    }
    std::string place;
    if (!OutputPlace(name, place) || stat(FolderOf(place).c_str(), &info) != 0) return false;
    identity = {false, info.st_dev, info.st_ino, NameOf(place)};
    return true;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.Exists == b.Exists && a.Device == b.Device && a.Inode == b.Inode && a.Name == b.Name;
}

bool SameOutput(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b;
    FileIdentity ia, ib;
    if (!IdentityOf(a, ia) || !IdentityOf(b, ib)) return a == b;
    return SameIdentity(ia, ib);
}

bool IsStandardOutput(const std::string& path) {
    if (path == "-") return true;
    // A standard output that was closed at start is held by /dev/null for
    // reading only: it is no output to write to.
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
    struct stat out {
    }, named{};
    return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

int MoveWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
    // A file system that cannot rename without replacing: a hard link
    // fails where the name is taken.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    // EMLINK for a new file of one link: a file system that allows no second
    // one (the web page's in-memory one says so).
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return errno;
    // Nor hard links (FAT): a look just before the rename is all there is.
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

PendingFile::PendingFile(const std::string& target, std::string what, Temporary temporary)
    : Target_(target), What_(std::move(what)) {
    // Whatever was made goes with the refusal: no destructor runs for it.
    auto refuse = [&](const std::string& why) {
        if (Fd_ >= 0) close(Fd_);
        if (!InPlace_ && !Temp_.empty()) unlink(Temp_.c_str());
        ForgetTemporary(Slot_);
        throw HostError(What_ + ": " + why);
    };
    if (NameOf(target).empty()) refuse("the name is a folder");
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) refuse("the name is a folder");
    if (exists && S_ISSOCK(info.st_mode)) refuse("the name is a socket");
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a FIFO (through any link, /dev/stderr's to a pipe
        // too): written where it is. Not waiting in the open for a FIFO's
        // reader: without one it is an error.
        InPlace_ = true;
        Place_ = Temp_ = target;
        const bool fifo = S_ISFIFO(info.st_mode);
        Fd_ = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0));
        if (Fd_ < 0 && fifo && errno == ENXIO) refuse("it is a FIFO that no program reads");
        if (Fd_ < 0) refuse(std::strerror(errno));
        if (fifo) fcntl(Fd_, F_SETFL, fcntl(Fd_, F_GETFL) & ~O_NONBLOCK);
        return;
    }
    if (!exists && errno != ENOENT) refuse(std::strerror(errno));
    if (!OutputPlace(target, Place_)) refuse(std::strerror(errno));
    if (exists) {
        // The file the links end at is the one replaced; a link that names
        // no path (/proc's to a deleted file) leaves nothing to replace.
        struct stat placed {};
        if (stat(Place_.c_str(), &placed) != 0 || placed.st_dev != info.st_dev || placed.st_ino != info.st_ino)
            refuse("it leads to no file that can be replaced");
        // A file its owner made read-only is kept as it is, even from one
        // who could replace it (root).
        if (faccessat(AT_FDCWD, Place_.c_str(), W_OK, AT_EACCESS) != 0 || (info.st_mode & 0222) == 0)
            refuse("the earlier " + NameOf(Place_) + " is read-only; it is kept");
        Earlier_ = true;
        EarlierDevice_ = info.st_dev;
        EarlierInode_ = info.st_ino;
    }

    const std::string folder = FolderOf(Place_);
#if defined(__linux__) && defined(O_TMPFILE)
    if (temporary == Temporary::Unnamed && CanNameUnnamedFiles()) {
        // The usual permissions of a new file: the umask applies.
        Fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (Fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) refuse(std::strerror(errno));
    }
#else
    (void)temporary;
#endif
    if (Fd_ < 0) {
        MakeNamed(folder, NameOf(Place_));
        if (!Earlier_) {
            // mkstemp makes the file private; the finished file gets the
            // usual permissions of a new one.
            const mode_t mask = umask(0);
            umask(mask);
            if (fchmod(Fd_, 0666 & ~mask) != 0) refuse(std::strerror(errno));
        }
    }
    if (Earlier_) {
        // The new file takes the place of the earlier one as it was: its
        // permissions, and its owner where we may give it.
        if (info.st_uid != geteuid() || info.st_gid != getegid()) {
            if (fchown(Fd_, info.st_uid, info.st_gid) != 0) (void)!fchown(Fd_, static_cast<uid_t>(-1), info.st_gid);
        }
        if (fchmod(Fd_, info.st_mode & 0777) != 0) refuse(std::strerror(errno));
    }
}

void PendingFile::MakeNamed(const std::string& folder, const std::string& name) {
    std::string pattern = Joined(folder, TemporaryStem(folder, name) + "XXXXXX");
    Fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (Fd_ < 0) throw HostError(What_ + ": " + std::strerror(errno));  // nothing made
    Temp_ = pattern;
    Slot_ = NoteTemporary(Temp_, false);
}

PendingFile::~PendingFile() {
    if (Fd_ >= 0) close(Fd_);
    if (!Committed_ && !InPlace_ && !Temp_.empty()) unlink(Temp_.c_str());
    ForgetTemporary(Slot_);
}

int PendingFile::NewDescriptor() { return Fd_ < 0 ? -1 : fcntl(Fd_, F_DUPFD_CLOEXEC, 3); }

bool PendingFile::Fail(std::string& why, const std::string& reason) {
    why = What_ + ": " + reason;
    return false;
}

bool PendingFile::Commit(std::string& why) {
    if (Committed_) return true;
    if (InPlace_) {
        Committed_ = true;
        close(Fd_);
        Fd_ = -1;
        return true;
    }
    // What stands at the place now must be what stood there at the start:
    // a file (or a link) that appeared meanwhile is another program's.
    const std::string clash =
        "another " + NameOf(Place_) + " appeared while the demo played; it is kept, and " + "this run's is not";
    struct stat now {};
    const bool there = lstat(Place_.c_str(), &now) == 0;
    if (there && (!Earlier_ || now.st_dev != EarlierDevice_ || now.st_ino != EarlierInode_)) return Fail(why, clash);
    int error = 0;
    if (Temp_.empty()) {
        // Without a name so far: linked to its place where nothing is, else
        // named beside it first, then renamed over the earlier file.
        const std::string self = "/proc/self/fd/" + std::to_string(Fd_);
        if (!there) {
            error = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Place_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        } else {
            const std::string folder = FolderOf(Place_);
            const std::string stem = Joined(folder, TemporaryStem(folder, NameOf(Place_)));
            std::random_device random;
            constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            for (int attempt = 0; attempt < 100; ++attempt) {
                std::string candidate = stem;
                for (int k = 0; k < 6; ++k) candidate += Letters[random() % (sizeof Letters - 1)];
                if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    Temp_ = candidate;
                    Slot_ = NoteTemporary(Temp_, false);
                    break;
                }
                if (errno != EEXIST) return Fail(why, std::strerror(errno));
            }
            if (Temp_.empty()) return Fail(why, std::strerror(EEXIST));
            error = std::rename(Temp_.c_str(), Place_.c_str()) == 0 ? 0 : errno;
        }
    } else {
        error =
            there ? (std::rename(Temp_.c_str(), Place_.c_str()) == 0 ? 0 : errno) : MoveWithoutReplacing(Temp_, Place_);
    }
    if (error == EEXIST) return Fail(why, clash);
    if (error != 0) return Fail(why, std::strerror(error));
    Committed_ = true;
    ForgetTemporary(Slot_);
    Slot_ = -1;
    close(Fd_);
    Fd_ = -1;
    return true;
}

PendingFolder::PendingFolder(const std::string& targetFolder, const std::string& what) {
    std::string pattern = Joined(targetFolder, ".nk3d-frames-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw HostError(what + ": " + std::strerror(errno));
    Path_ = pattern;
    Slot_ = NoteTemporary(Path_, true);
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
    ForgetTemporary(Slot_);
    Slot_ = -1;
    Path_.clear();
}
