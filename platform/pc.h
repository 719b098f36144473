// The model PC: the DOS machine with a VGA adapter that the demo was written
// for. The demo's code reaches the machine only through this header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// ---------------------------------------------------------------------------
// VGA adapter: the 64 KiB window at A000h, the DAC, the current mode.

inline constexpr uint32_t WindowSize = 65536;   // bytes in the A000h window
inline constexpr uint32_t VisibleBytes = 64000; // 320 x 200, mode 13h
inline constexpr uint8_t Mode13h = 0x13;

// DAC ports.
inline constexpr uint16_t DacReadIndexPort = 0x3C7;
inline constexpr uint16_t DacWriteIndexPort = 0x3C8;
inline constexpr uint16_t DacDataPort = 0x3C9;

struct VgaAdapter {
    uint8_t Window[WindowSize];  // what the segment A000h addresses
    uint8_t Dac[256][3];         // 6-bit red, green, blue levels
    uint8_t Mode;                // current BIOS video mode (also at 0040h:0049h)
    // DAC port sequencing: index and which of red, green, blue comes next.
    uint8_t ReadIndex, ReadComponent;
    uint8_t WriteIndex, WriteComponent;
    bool RefusesMode13h;         // a test adapter that cannot enter mode 13h
};
extern VgaAdapter Vga;

// Counts the times the screen may have changed: the window's segment taken
// for drawing, a DAC level written, a mode set, the text screen written. A
// watcher that sees the count it saw last time knows the screen is the same
// and need not compare it again; drawing goes through SegmentMemory, never
// through a pointer kept from before.
extern uint64_t ScreenTouches;

// The memory a real-mode segment addresses; only A000h is modelled.
uint8_t* SegmentMemory(uint16_t segment);
void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);

void BiosSetVideoMode(uint8_t mode);   // int 10h, AH = 00h
uint8_t BiosGetVideoMode();            // int 10h, AH = 0Fh
uint8_t BiosDataByte(uint16_t offset); // segment 0040h; 49h is the mode byte

// The mode 13h palette the VGA BIOS loads on a mode switch.
void LoadDefaultPalette(uint8_t dac[256][3]);

// ---------------------------------------------------------------------------
// Text console: 80 x 25 cells of character and attribute.

inline constexpr int TextColumns = 80;
inline constexpr int TextRows = 25;
inline constexpr uint8_t StartupAttribute = 7;

struct TextConsole {
    uint8_t Cells[TextRows][TextColumns][2];  // character, attribute
    uint8_t Attribute;                        // attribute of the next write
    uint8_t StartupAttribute;                 // taken at start-up from the cursor cell
    int CursorRow, CursorColumn;
    bool FailWrites;                          // a test console whose writes fail
};
extern TextConsole Console;

bool InTextMode();  // the adapter is in one of the text modes 0-3 or 7

// The 16 colours of the text palette, 6-bit levels; text is drawn from
// these, never from the DAC.
extern const uint8_t TextColors[16][3];

// Console operations; WriteLine returns a DOS run-time error number, 0 on success.
void ConsoleStartup();            // switch to mode 3 from graphics, take the attribute
void SetTextMode(uint8_t mode);   // 2 or 3: 80 x 25 text; resets the attribute
void ClearTextScreen();           // with the current attribute, cursor to top-left
void SetTextColor(uint8_t color);        // bits 0-3 of the attribute
void SetTextBackground(uint8_t color);   // bits 4-6 of the attribute
uint16_t WriteLine(std::string_view text);

// ---------------------------------------------------------------------------
// Time: the BIOS time-of-day clock and the millisecond delay.

enum class ClockGranularity : uint8_t { Bios, Exact };

struct ClockReading {
    uint16_t Hour, Minute, Second, Hundredths;
};

ClockReading ReadClock();           // DOS get time; a checkpoint
void Delay(uint16_t milliseconds);  // a checkpoint at its start
uint64_t MillisecondsSinceStart();  // virtual or real, for logs and key scripts

// The reading for a time of day given in milliseconds since midnight.
ClockReading ReadingAt(uint64_t msOfDay, ClockGranularity granularity);

// ---------------------------------------------------------------------------
// Keyboard: the BIOS buffer of 15 keystrokes.

// A keystroke: a character code, or Char 0 and a scan code (two-code keys).
struct Keystroke {
    uint8_t Char;
    uint8_t Scan;
};

struct ScriptedKey {
    uint64_t Ms;     // milliseconds since program start
    Keystroke Key;
};

bool KeyPressed();   // a checkpoint; does not consume
uint8_t ReadKey();   // a checkpoint; waits for a key (in virtual time: moves on to the
                     // next scripted key, or gives Enter when none is left)
// A key arriving from the host's keyboard; dropped when the buffer is full.
void PressKey(Keystroke key);

// ---------------------------------------------------------------------------
// Files: typed files of 1- or 2-byte records in the data folder.
// Every call returns a DOS error number, 0 on success.

inline constexpr uint16_t FileNotFound = 2;
inline constexpr uint16_t PathNotFound = 3;
inline constexpr uint16_t AccessDenied = 5;
inline constexpr uint16_t DiskReadError = 100;
inline constexpr uint16_t DiskWriteError = 101;
inline constexpr uint16_t FileNotOpen = 103;
inline constexpr uint16_t RangeCheckError = 201;

struct DosFile {
    std::FILE* Handle = nullptr;
    uint8_t RecordSize = 1;
};

uint16_t FileOpen(DosFile& file, std::string_view name, uint8_t recordSize);
uint16_t FileSeek(DosFile& file, uint32_t record);
uint16_t FileRead(DosFile& file, uint8_t& record);   // 1-byte records
uint16_t FileRead(DosFile& file, int16_t& record);   // 2-byte records, little-endian
uint16_t FileClose(DosFile& file);

// ---------------------------------------------------------------------------
// Mouse driver, interrupt 33h.

struct Registers {
    uint16_t AX, BX, CX, DX;
};
using MouseDriver = void (*)(Registers& regs);

void MouseInterrupt(Registers& regs);       // AX = 0 back when no driver is installed
void InstallMouseDriver(MouseDriver driver); // for tests; nullptr removes it

// ---------------------------------------------------------------------------
// Run time: the exit-procedure chain, halt and run-time errors.

using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;  // the current exit procedure, nullptr when none

// Thrown by Halt and RunError; unwinds the demo back to Boot.
struct ProgramEnd {
    uint16_t ExitCode;
};

[[noreturn]] void Halt(uint16_t exitCode);
// Ends the program with "Runtime error N at PLACE.", exit code N.
[[noreturn]] void RunError(uint16_t code, std::string_view place);
// RunError when result is not 0; for the file and console calls above.
void CheckResult(uint16_t result, std::string_view place);

// ---------------------------------------------------------------------------
// The host: how this PC meets the machine it runs on (window, terminal, none).

enum class Checkpoint : uint8_t { ClockReading, Delay, KeyTest, KeyRead, ProgramEnd };

class Host {
public:
    virtual ~Host() = default;
    // The demo has reached a point where the picture may be shown or logged.
    virtual void OnCheckpoint(Checkpoint kind) = 0;
    // A line was written to the console; false when the host could not take
    // it (a failed console write).
    virtual bool OnConsoleLine(std::string_view line) { (void)line; return true; }
    // A scripted key is due; true when it is one of the host's own keys
    // (a screenshot, say) and so never reaches the keyboard buffer.
    virtual bool TakeHostKey(Keystroke key) { (void)key; return false; }
    // Real time, inside a key read with the buffer empty: take input for a while.
    virtual void WaitForInput(uint32_t milliseconds) { (void)milliseconds; }
};

struct Settings {
    bool VirtualTime = true;
    ClockGranularity Clock = ClockGranularity::Bios;
    std::string DataFolder = ".";
    std::vector<ScriptedKey> Keys;  // in script order
    bool HasFpu = true;
};

// Power-on: every part of the PC in its start state (text mode 3, default DAC,
// empty keyboard, clock at its start, no exit procedure, no host).
void PowerOn(const Settings& settings);
void AttachHost(Host* host);  // nullptr: nothing is shown

// Runs a program on the powered-on PC: the FPU check, the program, the last
// checkpoint, the exit procedures and the run-time error line. Returns the
// exit code.
int Boot(void (*program)());

// Counters the host may read.
struct Counters {
    uint64_t Renders;     // frames rendered, as the demo reports them
    uint64_t Checkpoints;
};
extern Counters Stats;
void CountRender();

}  // namespace pc
