// Whether the raster takes its proven shortcuts (lines by their slope, edges
// by their runs) or steps every point as the 16-bit stepper does. The build
// option NK3D_FAST_PATHS=OFF makes it the stepper alone, so that a whole run
// of the demo can be compared against it (tests/e2e/same_frames.sh).
#pragma once

#ifndef NK3D_FAST_PATHS
#define NK3D_FAST_PATHS 1
#endif

inline constexpr bool RasterShortcuts = NK3D_FAST_PATHS != 0;
