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
#include <optional>
#include <vector>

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

// The toolkit's connection, once the window is adopted; nullptr before. Window thread.
Display* toolkit_display();

// The toolkit's connection once the window exists; before, one opened for the question and closed
// after it, on which errors pass unseen.
class QueryDisplay {
 public:
  QueryDisplay();
  ~QueryDisplay();
  QueryDisplay(const QueryDisplay&) = delete;
  QueryDisplay& operator=(const QueryDisplay&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_ = nullptr;
  bool own_ = false;
  int slot_ = -1;
};

// --- properties and the window manager (x11_manager.cpp) --------------------------------------------

// The items of a format-32 property of the type given (longs, whatever their width), at most `most`;
// none where the window has no such property, or it is of another type or format. A request about a
// window that has gone fails, and its error passes unseen.
std::vector<long> property_items(Display* display, Window owner, Atom property, Atom type, long most);
std::optional<long> first_item(Display* display, Window owner, Atom property, Atom type);

// A request to the window manager about the window `about`, as EWMH makes them: a ClientMessage of
// format 32 to the root window, its data items in order and the rest 0.
void send_to_manager(Display* display, Window about, const char* message_type, std::initializer_list<long> items);

// A window manager runs when the root's check window exists and names itself back. What a manager
// that was killed or quit left on the root counts for nothing.
bool window_manager_running(Display* display);

// Whether a window manager runs and says (_NET_SUPPORTED) it supports the request or state named.
// The list is read once for each check window, so once for each manager that comes.
bool manager_supports(Display* display, const char* name);

// --- the display's changes (x11_screen.cpp) ----------------------------------------------------------

// The connection that watches the screen and the manager, to wait on beside the toolkit's: -1 without
// one, -2 where its events have been read in already.
int display_changes_descriptor_to_watch();
