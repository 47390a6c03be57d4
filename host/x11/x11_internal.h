#pragma once
// What the files of the X11 layer share.

#include <X11/Xlib.h>

// The program's window once adopt_program_window has run, else 0.
Window program_window_id();

// X protocol errors on this connection (a request about a window that has gone, say) are expected and
// ignored; the result is the slot to give back with stop_ignoring_errors, -1 when none was free.
int ignore_protocol_errors(Display* display);
void stop_ignoring_errors(int slot);
