// The mark of a function the program calls once and that loops long (a
// scene, a mesh's construction): compiled on its own, never into its caller.
#pragma once

// A browser first runs a function as quickly compiled code and compiles it
// again, optimised, for its next calls once it has run long; a call under
// way goes on in the first code. Folded into the scene script (the one call
// that lasts the whole demo), each scene's loops would make that script's
// function long to optimise for a next call that never comes; on their own,
// each is a small function, and the loops that run every frame are in the
// functions they call, optimised early.
#define NK3D_CALLED_ONCE [[gnu::noinline]]
