// The run time around the program: the FPU check, the exit-procedure chain,
// halt and run-time errors, and the line a run-time error leaves behind.
#include <cstdio>
#include <string>

#include "platform/machine.h"

namespace pc {

ExitProcedure ExitProc = nullptr;  // the head of the exit chain; modules hook in here

namespace {

bool ErrorRaised = false;  // the program ends by a run-time error, not a halt
std::string ErrorPlace;    // where that error happened, for its line
uint16_t ErrorCode = 0;    // and its number

// Each exit procedure runs once, newest first; one that saved its
// predecessor puts it back as it ends, and the chain goes on from there.
void RunExitChain() {
    while (ExitProc != nullptr) {
        const ExitProcedure procedure = ExitProc;
        ExitProc = nullptr;
        try {
            procedure();
        } catch (const ProgramEnd&) {
            // The program is already ending: a halt now (the window closed
            // during an exit procedure) only stops that one procedure.
            machine::LeftHostTurn(true);
        }
    }
}

// The last checkpoint, so the final picture is seen before the exit procedures.
void FinalCheckpoint() {
    try {
        machine::Pass(Checkpoint::ProgramEnd);
    } catch (const ProgramEnd&) {
        // Closing the window now ends nothing that is not ending anyway.
        machine::LeftHostTurn(true);
    }
}

}  // namespace

namespace machine {

void ResetRunTime() {
    ExitProc = nullptr;
    ErrorRaised = false;
    ErrorPlace.clear();
    ErrorCode = 0;
}

}  // namespace machine

void Halt(uint16_t exitCode) { throw ProgramEnd{exitCode}; }

void RunError(uint16_t code, std::string_view place) {
    ErrorRaised = true;
    ErrorPlace = place;
    ErrorCode = code;
    throw ProgramEnd{code};
}

std::string RunErrorLine() {
    if (!ErrorRaised) return {};
    return "Runtime error " + std::to_string(ErrorCode) + " at " + ErrorPlace + ".";
}

void CheckResult(uint16_t result, std::string_view place) {
    if (result != 0) RunError(result, place);
}

namespace {

int BootProgram(void (*program)()) {
    ErrorRaised = false;
    ErrorPlace.clear();
    if (!machine::Config.HasFpu) {
        std::fputs("Numeric co-processor required\n", stderr);
        std::fflush(stderr);
        machine::NoteProgramEnd();
        FinalCheckpoint();
        return 255;
    }
    uint16_t exitCode = 0;
    try {
        program();
    } catch (const ProgramEnd& end) {
        machine::LeftHostTurn(true);
        exitCode = end.ExitCode;
    }
    machine::NoteProgramEnd();  // unless the host ended it
    FinalCheckpoint();
    RunExitChain();
    // Nothing is left half-drawn: the window is the program's last picture
    // when the run is over, however it ended.
    Drawing.Finish();
    if (ErrorRaised) {
        std::fprintf(stderr, "Runtime error %u at %s.\n", unsigned{exitCode}, ErrorPlace.c_str());
        std::fflush(stderr);
    }
    return exitCode;
}

}  // namespace

int Boot(void (*program)()) {
    try {
        return BootProgram(program);
    } catch (...) {
        // Anything else a host throws at a checkpoint goes on up, its
        // moment ended.
        machine::LeftHostTurn(false);
        throw;
    }
}

}  // namespace pc
