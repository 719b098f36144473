// A recording's file while it is being written: a temporary name in the
// target's folder, renamed to the target only once the file is complete, so
// that an interrupted run never leaves a half-written file under that name.
#pragma once

#include <string>

class PendingFile {
public:
    // Creates the temporary file beside target; throws HostError.
    explicit PendingFile(const std::string& target);
    ~PendingFile();  // removes the temporary file unless it was committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& TempPath() const { return Temp_; }
    const std::string& Target() const { return Target_; }
    // The descriptor of the temporary file (opened for writing), or -1 once
    // taken; whoever takes it closes it.
    int TakeDescriptor();
    // Renames the temporary file to the target; false with the reason.
    bool Commit(std::string& why);

private:
    std::string Target_, Temp_;
    int Fd_ = -1;
    bool Committed_ = false;
};

// A folder for a recording of many files, beside their targets: each file
// is written into it and all of them are moved into place at the end.
class PendingFolder {
public:
    // Throws HostError, naming target (the recording) in the message.
    PendingFolder(const std::string& targetFolder, const std::string& target);
    ~PendingFolder() { Remove(); }
    PendingFolder(const PendingFolder&) = delete;
    PendingFolder& operator=(const PendingFolder&) = delete;

    // Removes the folder and whatever is left in it.
    void Remove();

    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};

// "cannot record NAME: WHY" with errno's text when why is empty.
std::string RecordingError(const std::string& target, const std::string& why = "");

// The folder part of path ("." when it has none) and the rest.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
