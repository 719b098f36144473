// The window's X connection: losing the X server mid-run must end the run
// as closing the window does (exit procedures, recording, frame log), with
// exit code 70 and one line, not end the process from inside Xlib.
#pragma once

// Watches SDL's X connections, when its video runs on X11: from now on a
// broken connection throws HostError out of the SDL call that met it.
void WatchX11Connections();

// The connection broke: nothing may call SDL's video or Xlib again.
bool X11ConnectionLost();
