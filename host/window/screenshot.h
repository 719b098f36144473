// The window's F12 screenshots: nk3d-NNNN.png in the current folder, the
// first free number, never overwriting a file that exists.
#pragma once

#include <string>

#include "host/screen/picture.h"

inline constexpr int MaxScreenshots = 9999;

// The name of screenshot number n (1 to MaxScreenshots) inside folder ("" for
// the current folder).
std::string ScreenshotName(const std::string& folder, int n);

// Writes the picture under the first free name; returns that name, or ""
// with a one-line reason in error.
std::string SaveScreenshot(const std::string& folder, const Picture& picture, std::string& error);
