// Run files: a header line of text (the format's version, the program's,
// the time and clock of the run and its data files' CRCs), then the inputs
// as records of small numbers, then a CRC-32 of everything before it.
#include "host/run_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/crc32.h"

namespace {

constexpr std::string_view Magic = "nk3d-run";
constexpr size_t LongestHeader = 512;     // a first line longer than this is no run file's
constexpr size_t LargestFile = 64 << 20;  // a whole live run is a few kilobytes
constexpr uint64_t HundredthsPerDay = 8'640'000;
constexpr uint64_t MsPerDay = 86'400'000;

// The records, in this order, each a tag and a count of items.
constexpr char ReadingsTag = 'R', KeysTag = 'K', LooksTag = 'L', FailedLinesTag = 'F', EndTag = 'E';

uint64_t HundredthsOf(const pc::ClockReading& r) {
    return ((uint64_t{r.Hour} * 60 + r.Minute) * 60 + r.Second) * 100 + r.Hundredths;
}

pc::ClockReading ReadingOf(uint64_t hundredths) {
    pc::ClockReading r{};
    r.Hundredths = uint16_t(hundredths % 100);
    const uint64_t seconds = hundredths / 100;
    r.Second = uint16_t(seconds % 60);
    r.Minute = uint16_t(seconds / 60 % 60);
    r.Hour = uint16_t(seconds / 3600);
    return r;
}

// "12:34:56.78", for a message about a reading.
std::string ReadingText(uint64_t hundredths) {
    const pc::ClockReading r = ReadingOf(hundredths);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", unsigned{r.Hour}, unsigned{r.Minute}, unsigned{r.Second},
                  unsigned{r.Hundredths});
    return text;
}

// Unsigned numbers as LEB128: seven bits a byte, the lowest first, the top
// bit set on every byte but the last.
void PutNumber(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out += char(uint8_t(value) | 0x80);
        value >>= 7;
    }
    out += char(value);
}

// Reads the body's records; a failure to read is "truncated" (the bytes
// ended) or a malformed number.
class Reader {
public:
    explicit Reader(std::string_view bytes) : Bytes_(bytes) {}

    bool Number(uint64_t& value) {
        value = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            if (Next_ == Bytes_.size()) return Fail("truncated");
            const uint8_t byte = uint8_t(Bytes_[Next_++]);
            const uint64_t bits = byte & 0x7F;
            if (shift == 63 && bits > 1) return Fail("damaged (a number too large)");
            value |= bits << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return Fail("damaged (a number too large)");
    }
    bool Byte(uint8_t& value) {
        if (Next_ == Bytes_.size()) return Fail("truncated");
        value = uint8_t(Bytes_[Next_++]);
        return true;
    }
    // A record's tag and its count of items, each at least one byte long.
    bool Start(char tag, uint64_t& count) {
        uint8_t byte = 0;
        if (!Byte(byte)) return false;
        if (char(byte) != tag) return Fail(std::string("damaged (no record ") + tag + " where it belongs)");
        if (!Number(count)) return false;
        if (count > Bytes_.size() - Next_) return Fail("truncated");
        return true;
    }
    size_t Offset() const { return Next_; }
    bool AtEnd() const { return Next_ == Bytes_.size(); }
    const std::string& Problem() const { return Problem_; }

private:
    bool Fail(std::string problem) {
        if (Problem_.empty()) Problem_ = std::move(problem);
        return false;
    }
    std::string_view Bytes_;
    size_t Next_ = 0;
    std::string Problem_;
};

bool ParseUnsigned(std::string_view text, uint64_t& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool ParseCrc(std::string_view text, uint32_t& crc) {
    if (text.size() != 8) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + 8, crc, 16);
    return status == std::errc{} && end == text.data() + 8;
}

// The header's words after the magic and the version: name=value each.
bool ParseHeader(std::string_view line, RunFile& run, std::string& problem) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    }
    constexpr size_t Fields = 4 + DataFileNames.size();
    problem = "damaged (its first line)";
    if (words.size() != Fields) return false;
    auto value = [&](size_t i, std::string_view name, std::string_view& out) {
        const std::string_view word = words[i];
        if (word.size() <= name.size() || word.substr(0, name.size()) != name || word[name.size()] != '=') return false;
        out = word.substr(name.size() + 1);
        return true;
    };
    std::string_view program, time, clock, day;
    if (!value(0, "nk3d", program) || program.empty() || !value(1, "time", time) || !value(2, "clock", clock) ||
        !value(3, "day", day))
        return false;
    run.Program = program;
    if (time == "real") run.Inputs.VirtualTime = false;
    else if (time == "virtual") run.Inputs.VirtualTime = true;
    else return false;
    if (clock == "bios") run.Inputs.Clock = pc::ClockGranularity::Bios;
    else if (clock == "exact") run.Inputs.Clock = pc::ClockGranularity::Exact;
    else return false;
    if (!ParseUnsigned(day, run.Inputs.StartOfDayMs) || run.Inputs.StartOfDayMs >= MsPerDay) return false;
    run.Data.clear();
    for (size_t i = 0; i < DataFileNames.size(); ++i) {
        std::string_view mark;
        if (!value(4 + i, DataFileNames[i], mark)) return false;
        DataFileMark file{std::string(DataFileNames[i]), mark != "missing", 0};
        if (file.Present && !ParseCrc(mark, file.Crc)) return false;
        run.Data.push_back(file);
    }
    problem.clear();
    return true;
}

// The body's records into run.Inputs, unchecked but for their shape.
bool ParseBody(Reader& in, pc::RunInputs& inputs, std::vector<uint64_t>& steps) {
    uint64_t count = 0;
    if (!in.Start(ReadingsTag, count)) return false;
    uint64_t value = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t step = 0, times = 0;
        if (!in.Number(step) || !in.Number(times)) return false;
        // The first reading as it is, each later one as its step from the one before.
        value = i == 0 ? step % HundredthsPerDay : (value + step % HundredthsPerDay) % HundredthsPerDay;
        steps.push_back(step);
        inputs.Readings.push_back({ReadingOf(value), times});
    }
    if (!in.Start(KeysTag, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        // The key check's number and whether it came in a key read's wait, as one number.
        pc::ArrivedKey key{};
        uint64_t place = 0;
        if (!in.Number(place) || !in.Byte(key.Key.Char) || !in.Byte(key.Key.Scan)) return false;
        key.Check = place >> 1;
        key.Waited = (place & 1) != 0;
        inputs.Keys.push_back(key);
    }
    if (!in.Start(LooksTag, count)) return false;
    uint64_t ms = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t step = 0;
        if (!in.Number(step)) return false;
        ms += step;
        inputs.LookMs.push_back(ms);
    }
    if (!in.Start(FailedLinesTag, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t line = 0;
        if (!in.Number(line)) return false;
        inputs.FailedLines.push_back(line);
    }
    uint8_t tag = 0, end = 0;
    uint64_t endStep = 0;
    if (!in.Byte(tag)) return false;
    if (char(tag) != EndTag) return false;
    if (!in.Byte(end) || !in.Number(inputs.EndCheckpoint) || !in.Number(endStep)) return false;
    inputs.End = end == 1 ? pc::RunEnd::Program : end == 2 ? pc::RunEnd::Host : pc::RunEnd::Open;
    inputs.EndMs = ms + endStep;
    return true;
}

// What only the order of the inputs can say is wrong with them.
bool CheckOrder(const RunFile& run, const std::vector<uint64_t>& steps, std::string& problem) {
    const pc::RunInputs& inputs = run.Inputs;
    if (inputs.End == pc::RunEnd::Open) {
        problem = "damaged (it does not say how the run ended)";
        return false;
    }
    if (inputs.End == pc::RunEnd::Host && inputs.EndCheckpoint == 0) {
        problem = "damaged (the run ended at no checkpoint)";
        return false;
    }
    for (size_t i = 0; i < inputs.Readings.size(); ++i) {
        if (inputs.Readings[i].Count == 0) {
            problem = "damaged (clock reading " + std::to_string(i + 1) + " was read no times)";
            return false;
        }
        if (i == 0) {
            if (steps[0] >= HundredthsPerDay) {
                problem = "damaged (clock reading 1 is no time of day)";
                return false;
            }
            continue;
        }
        // Each reading is a later one than the one before, by less than half
        // a day (a run may go past midnight; the clock never goes back).
        if (steps[i] == 0 || steps[i] >= HundredthsPerDay / 2) {
            const uint64_t before = HundredthsOf(inputs.Readings[i - 1].Reading);
            problem = "clock reading " + std::to_string(i + 1) + " is out of order (" +
                      ReadingText(HundredthsOf(inputs.Readings[i].Reading)) + " after " + ReadingText(before) + ")";
            return false;
        }
    }
    // Keys in the order of the key checks that saw them, those of a key
    // read's wait after the ones it saw as it looked.
    uint64_t place = 2;
    for (size_t i = 0; i < inputs.Keys.size(); ++i) {
        const uint64_t here = inputs.Keys[i].Check * 2 + inputs.Keys[i].Waited;
        if (here < place || inputs.Keys[i].Check == 0) {
            problem = "key " + std::to_string(i + 1) + " is out of order (at key check " +
                      std::to_string(inputs.Keys[i].Check) + " after " +
                      (i == 0 ? std::string("the start") : std::to_string(place / 2)) + ")";
            return false;
        }
        place = here;
    }
    uint64_t line = 0;
    for (size_t i = 0; i < inputs.FailedLines.size(); ++i) {
        if (inputs.FailedLines[i] <= line) {
            problem = "damaged (failed console line " + std::to_string(i + 1) + " is out of order)";
            return false;
        }
        line = inputs.FailedLines[i];
    }
    return true;
}

void PutLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += char(uint8_t(value >> (8 * i)));
}

std::string CrcText(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

}  // namespace

std::vector<DataFileMark> MarkDataFiles(const std::string& folder) {
    std::vector<DataFileMark> marks;
    for (std::string_view name : DataFileNames) {
        DataFileMark mark{std::string(name), false, 0};
        std::ifstream in(folder + "/" + std::string(name), std::ios::binary);
        std::error_code error;
        if (in && !std::filesystem::is_directory(folder + "/" + std::string(name), error)) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            const std::string all = bytes.str();
            mark.Present = true;
            mark.Crc = Crc32(all.data(), all.size());
        }
        marks.push_back(mark);
    }
    return marks;
}

std::string EncodeRunFile(const RunFile& run) {
    const pc::RunInputs& inputs = run.Inputs;
    std::string out(Magic);
    out += " " + std::to_string(RunFileVersion) + " nk3d=" + run.Program;
    out += inputs.VirtualTime ? " time=virtual" : " time=real";
    out += inputs.Clock == pc::ClockGranularity::Exact ? " clock=exact" : " clock=bios";
    out += " day=" + std::to_string(inputs.StartOfDayMs);
    for (const DataFileMark& mark : run.Data)
        out += " " + mark.Name + "=" + (mark.Present ? CrcText(mark.Crc) : "missing");
    out += '\n';

    out += ReadingsTag;
    PutNumber(out, inputs.Readings.size());
    uint64_t before = 0;
    for (size_t i = 0; i < inputs.Readings.size(); ++i) {
        const uint64_t value = HundredthsOf(inputs.Readings[i].Reading);
        PutNumber(out, i == 0 ? value : (value + HundredthsPerDay - before) % HundredthsPerDay);
        PutNumber(out, inputs.Readings[i].Count);
        before = value;
    }
    out += KeysTag;
    PutNumber(out, inputs.Keys.size());
    for (const pc::ArrivedKey& key : inputs.Keys) {
        PutNumber(out, key.Check * 2 + (key.Waited ? 1 : 0));
        out += char(key.Key.Char);
        out += char(key.Key.Scan);
    }
    out += LooksTag;
    PutNumber(out, inputs.LookMs.size());
    uint64_t ms = 0;
    for (uint64_t look : inputs.LookMs) {
        PutNumber(out, look - ms);
        ms = look;
    }
    out += FailedLinesTag;
    PutNumber(out, inputs.FailedLines.size());
    for (uint64_t line : inputs.FailedLines) PutNumber(out, line);
    out += EndTag;
    out += char(inputs.End == pc::RunEnd::Program ? 1 : inputs.End == pc::RunEnd::Host ? 2 : 0);
    PutNumber(out, inputs.EndCheckpoint);
    PutNumber(out, inputs.EndMs - ms);
    PutLittleEndian32(out, Crc32(out.data(), out.size()));
    return out;
}

bool DecodeRunFile(std::string_view bytes, RunFile& run, std::string& problem) {
    run = {};
    const size_t newline = bytes.substr(0, LongestHeader + 1).find('\n');
    const std::string_view first = bytes.substr(0, newline);
    // "nk3d-run VERSION ...": anything else is some other file.
    if (first.substr(0, Magic.size() + 1) != std::string(Magic) + " ") {
        problem = "not a run file";
        return false;
    }
    const std::string_view rest = first.substr(Magic.size() + 1);
    const size_t space = rest.find(' ');
    uint64_t version = 0;
    if (!ParseUnsigned(rest.substr(0, space), version)) {
        problem = "not a run file";
        return false;
    }
    if (version != RunFileVersion) {
        problem = "a run file of version " + std::to_string(version) + "; this nk3d reads version " +
                  std::to_string(RunFileVersion);
        return false;
    }
    if (newline == std::string_view::npos) {
        problem = bytes.size() > LongestHeader ? "damaged (its first line)" : "truncated";
        return false;
    }
    if (space == std::string_view::npos || !ParseHeader(rest.substr(space + 1), run, problem)) {
        if (problem.empty()) problem = "damaged (its first line)";
        return false;
    }
    // The records, then the CRC of everything before it.
    const std::string_view body = bytes.substr(newline + 1);
    Reader in(body);
    std::vector<uint64_t> steps;
    if (!ParseBody(in, run.Inputs, steps)) {
        problem = in.Problem().empty() ? "damaged (its records)" : in.Problem();
        return false;
    }
    const size_t crcAt = newline + 1 + in.Offset();
    if (bytes.size() < crcAt + 4) {
        problem = "truncated";
        return false;
    }
    if (bytes.size() > crcAt + 4) {
        problem = "damaged (bytes after its end)";
        return false;
    }
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= uint32_t(uint8_t(bytes[crcAt + size_t(i)])) << (8 * i);
    if (stored != Crc32(bytes.data(), crcAt)) {
        problem = "damaged (its checksum does not match)";
        return false;
    }
    return CheckOrder(run, steps, problem);
}

bool RunFitsHere(const RunFile& run, std::string_view program, const std::vector<DataFileMark>& data,
                 std::string& problem) {
    if (run.Program != program) {
        problem =
            "saved by nk3d " + run.Program + "; this is nk3d " + std::string(program) + ", which may play it otherwise";
        return false;
    }
    for (size_t i = 0; i < run.Data.size() && i < data.size(); ++i) {
        const DataFileMark& then = run.Data[i];
        const DataFileMark& now = data[i];
        if (then == now) continue;
        if (!then.Present) problem = "played without " + then.Name + ", which is there now";
        else if (!now.Present) problem = "played with " + then.Name + ", which is missing here";
        else
            problem = "played with another " + then.Name + " (CRC " + CrcText(then.Crc) + ", this one's " +
                      CrcText(now.Crc) + ")";
        return false;
    }
    return true;
}

RunFile RunSoFar(std::vector<DataFileMark> data) {
    RunFile run;
    run.Program = NK3D_VERSION;
    run.Data = std::move(data);
    run.Inputs = pc::Received();
    pc::RunInputs& inputs = run.Inputs;
    if (inputs.End == pc::RunEnd::Open) {
        // As the host's end would note it: at the checkpoint the PC is in or
        // last passed, at the time it stands at now.
        inputs.End = pc::RunEnd::Host;
        inputs.EndCheckpoint = pc::Stats.Checkpoints;
        inputs.EndMs = pc::MillisecondsSinceStart();
    }
    return run;
}

bool ReadRunFile(const std::string& path, RunFile& run, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        problem = "a folder, not a run file";
        return false;
    }
    // The first line is read on its own, so that a device or a huge file of
    // something else is refused without reading it all.
    std::string bytes;
    char buffer[4096];
    bool header = true;
    for (;;) {
        const size_t want = header ? LongestHeader + 1 - bytes.size() : sizeof buffer;
        const ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
        if (header && (bytes.find('\n') != std::string::npos || bytes.size() > LongestHeader)) {
            header = false;
            if (bytes.compare(0, Magic.size(), Magic) != 0) break;
        }
        if (bytes.size() > LargestFile) {
            close(fd);
            problem = "too large to be a run file";
            return false;
        }
    }
    close(fd);
    return DecodeRunFile(bytes, run, problem);
}

bool WriteRunFile(PendingFile& file, const RunFile& run, std::string& problem) {
    const std::string bytes = EncodeRunFile(run);
    const int fd = file.NewDescriptor();
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    const int writeError = written == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
    const bool closed = close(fd) == 0;
    const int error = writeError != 0 ? writeError : closed ? 0 : errno;
    if (error != 0) {
        problem = std::strerror(error);
        return false;
    }
    return file.Commit(problem);
}
