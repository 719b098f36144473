// Numbered PNGs: one file per captured picture at its own size, numbered
// from 1 into a name pattern with %d.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/recorder.h"

// Whether path is a pattern of numbered PNGs: one %d (or %0Nd) in the file
// name, ending in .png.
bool IsPngPattern(const std::string& path);
// The pattern with number put in; "%%" stands for "%".
std::string NumberedName(const std::string& pattern, uint64_t number);

std::unique_ptr<Recorder> OpenPngRecorder(const std::string& pattern);  // throws HostError
