// Run files: what the model PC received in a run (its clock readings, its
// keys, the moments its screen was looked at, how the run ended), saved so
// that the run plays again frame by frame. The format: docs/RUN_FILES.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/data_folder.h"
#include "host/pending_file.h"
#include "platform/host.h"

inline constexpr unsigned RunFileVersion = 1;

// A data file as a run found it: its CRC-32, unless it was missing.
struct DataFileMark {
    std::string Name;
    bool Present = false;
    uint32_t Crc = 0;
    bool operator==(const DataFileMark&) const = default;
};

// The demo's data files as they are in folder now, in DataFileNames' order.
std::vector<DataFileMark> MarkDataFiles(const std::string& folder);

struct RunFile {
    std::string Program;             // the version of the nk3d that saved it ("0.720")
    std::vector<DataFileMark> Data;  // the data files it played with
    pc::RunInputs Inputs;            // what the PC received: a whole run, its end not Open
};

// The file's bytes.
std::string EncodeRunFile(const RunFile& run);
// The run the bytes hold; false with what is wrong, for "--play-run FILE:
// ..." ("not a run file", "truncated", "key 3 is out of order", ...).
bool DecodeRunFile(std::string_view bytes, RunFile& run, std::string& problem);
// Whether the run can play here, frame by frame as it was saved: saved by
// this version of nk3d, with these data files. False with the reason.
bool RunFitsHere(const RunFile& run, std::string_view program, const std::vector<DataFileMark>& data,
                 std::string& problem);

// The run as --save-run would save it if the host ended it now (inside a
// checkpoint, or in a key read's wait, where a closed window ends it): what
// the PC has received since power-on, by this program, with the data files
// as the run found them; a run that is over, as it ended.
RunFile RunSoFar(std::vector<DataFileMark> data);

// Reads and decodes the file at path; false with the reason.
bool ReadRunFile(const std::string& path, RunFile& run, std::string& problem);
// Writes the run into file, made before the run played as every output is
// (host/pending_file.h), and puts it in place: complete or not at all, never
// over a file that appeared meanwhile; false with the reason.
bool WriteRunFile(PendingFile& file, const RunFile& run, std::string& problem);
