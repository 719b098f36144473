// What every fuzzer shares: one input becomes a data file of a freshly
// powered-on PC, a loader reads it, and a run-time error ends only that input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzpc {

// Powers the PC on in virtual time with the input as the data file `name` of
// a private data folder, clears the engine state and starts the modules as
// the program does, up to InitEngine.
void StartInput(std::string_view name, const uint8_t* data, size_t size);

// The run-time error a loader ended with, 0 when it loaded. Any other way
// of ending (a halt, an exit code the file layer cannot give) is a fault the
// fuzzer reports.
uint16_t Load(void (*loader)());

// Stops the fuzzer with a report when a property of a loaded file fails.
void Expect(bool holds, const char* what);

}  // namespace fuzzpc
