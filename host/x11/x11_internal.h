#pragma once
// What the files of the X11 layer share. They include Xlib through here, and only here.

// Xlib names its one-byte key numbers KeyCode too: here they are XKeyCode, and KeyCode is the program's.
#define KeyCode XKeyCode
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
// clang-format on
#undef KeyCode

#include <chrono>
#include <initializer_list>

// The program's window once adopt_program_window has run, else 0. Any thread.
Window program_window_id();
void set_program_window_id(Window window);

// X protocol errors on this connection (a request about a window that has gone, say) are expected and
// ignored; the result is the slot to give back with stop_ignoring_errors, -1 when none was free.
int ignore_protocol_errors(Display* display);
void stop_ignoring_errors(int slot);

// A connection of this layer's own could not be opened: one line on the error output that says whose
// it was and why, the process's want of descriptors or memory where that was the cause.
void report_connection_failure(const char* whose);

// Names the process the window belongs to: _NET_WM_PID, with the WM_CLIENT_MACHINE that gives the pid
// its meaning. A window manager that keeps programs from taking the focus from one another lets it
// pass between the windows of one process, the program window and its report.
void name_process(Display* display, Window window);

// The toolkit's connection, once its window exists: GLX's errors there start at `error_base`.
void note_glx_errors(Display* display, int error_base);

inline Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Blocks until one of `descriptors` can be read or `deadline` passes; a descriptor of -1 is passed over.
void wait_for_descriptors(std::initializer_list<int> descriptors, std::chrono::steady_clock::time_point deadline);

// The keys' own connection, to wait on beside the toolkit's: -1 without one, -2 where events have
// been read in already and wait to be delivered.
int keyboard_descriptor_to_watch();
