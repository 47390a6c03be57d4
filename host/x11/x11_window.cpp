// The program's window as the X display knows it: which window the toolkit made, whether a window
// manager runs at all, how it is asked to decorate, size, place and name the window, full screen with
// a manager or without one, the close request and the window's destruction taken from the toolkit's
// events, its exposures noted, and the screen saver held off in full screen.

#include <atomic>
#include <optional>

#include "host/platform.h"
// clang-format off
#include "host/x11/x11_internal.h"
#include <GL/glx.h>  // after Xlib, which the layer includes its own way
#define KeyCode XKeyCode
#include <X11/Xlibint.h>  // the hook on the toolkit's incoming events
#include <X11/extensions/scrnsaver.h>
#undef KeyCode
// clang-format on

namespace {

// The toolkit's connection, on which the window thread makes every request about its window.
Display* window_display = nullptr;
Window window = 0;

// The one window a format-32 WINDOW property names, if it has one. A request about a window that has
// gone fails, and its error passes unseen.
std::optional<Window> window_property(Display* display, Window owner, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<Window> named;
  if (XGetWindowProperty(display, owner, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) named = static_cast<Window>(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return named;
}

// The Motif window manager hints, which most window managers read: which of the two fields below
// count, the functions the window manager offers for the window, and the decorations it draws.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long input_mode;
  unsigned long status;
};
constexpr unsigned long motif_hints_functions = 1;
constexpr unsigned long motif_hints_decorations = 2;
constexpr unsigned long motif_function_move = 4;
constexpr unsigned long motif_function_minimize = 8;
constexpr unsigned long motif_function_close = 32;
constexpr unsigned long motif_decoration_border = 2;
constexpr unsigned long motif_decoration_title = 8;
constexpr unsigned long motif_decoration_menu = 16;
constexpr unsigned long motif_decoration_minimize = 32;

// Adds the states to the window (`add`) or takes them off, through the window manager: one or two,
// as one request.
void ask_for_state(bool add, const char* state, const char* other_state = nullptr) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(window_display, "_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  event.xclient.data.l[1] = static_cast<long>(atom(window_display, state));
  if (other_state != nullptr) event.xclient.data.l[2] = static_cast<long>(atom(window_display, other_state));
  event.xclient.data.l[3] = 1;  // asked for by the application
  XSendEvent(window_display, DefaultRootWindow(window_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void set_size_hints(bool fixed, int width, int height) {
  XSizeHints hints{};
  if (fixed) {
    hints.flags = PSize | PMinSize | PMaxSize;
    hints.width = hints.min_width = hints.max_width = width;
    hints.height = hints.min_height = hints.max_height = height;
  }
  XSetWMNormalHints(window_display, window, &hints);
  XFlush(window_display);
}

// The close request, taken from the toolkit's event stream as it is read in.
Atom wm_protocols = None, wm_delete_window = None;
void (*close_request_handler)() = nullptr;
Bool (*previous_client_message_conversion)(Display*, XEvent*, xEvent*) = nullptr;

// Runs while Xlib holds the connection's lock: no Xlib calls here.
Bool convert_client_message(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_client_message_conversion(display, event, wire);
  const XClientMessageEvent& message = event->xclient;
  if (keep && message.window == window && message.message_type == wm_protocols && message.format == 32 &&
      static_cast<Atom>(message.data.l[0]) == wm_delete_window) {
    close_request_handler();
    return False;  // dropped: the toolkit would destroy the window
  }
  return keep;
}

// The window destroyed by another client ends the run as a close request does. Nothing more can be
// shown, and every request about the window from now on fails (the errors pass unseen).
std::atomic<bool> window_destroyed{false};
Bool (*previous_destroy_conversion)(Display*, XEvent*, xEvent*) = nullptr;

// Runs while Xlib holds the connection's lock: no Xlib calls here.
Bool convert_destroy(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_destroy_conversion(display, event, wire);
  if (keep && event->xdestroywindow.window == window && !window_destroyed.exchange(true)) close_request_handler();
  return keep;
}

// Exposures, noted as they are read in; the toolkit gets them as well.
void (*expose_handler)() = nullptr;
Bool (*previous_expose_conversion)(Display*, XEvent*, xEvent*) = nullptr;

// Runs while Xlib holds the connection's lock: no Xlib calls here.
Bool convert_expose(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_expose_conversion(display, event, wire);
  if (keep && event->xexpose.window == window) expose_handler();
  return keep;
}

}  // namespace

void adopt_program_window(const std::vector<std::uint32_t>& icon, std::int32_t width, std::int32_t height) {
  // The toolkit draws with GLX straight into its window, so the current drawable is that window.
  window_display = glXGetCurrentDisplay();
  window = glXGetCurrentDrawable();
  set_program_window_id(window);
  if (window_display == nullptr || window == 0) return;
  int glx_error_base = 0, glx_event_base = 0;
  if (glXQueryExtension(window_display, &glx_error_base, &glx_event_base))
    note_glx_errors(window_display, glx_error_base);
  // Move, minimize and close, but no resizing or maximizing: a thin border without sizing handles.
  MotifHints hints{motif_hints_functions | motif_hints_decorations,
                   motif_function_move | motif_function_minimize | motif_function_close,
                   motif_decoration_border | motif_decoration_title | motif_decoration_menu | motif_decoration_minimize,
                   0, 0};
  const Atom motif = atom(window_display, "_MOTIF_WM_HINTS");
  XChangeProperty(window_display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints),
                  5);
  XClassHint class_hint{const_cast<char*>("election-board"), const_cast<char*>("election-board")};
  XSetClassHint(window_display, window, &class_hint);
  name_process(window_display, window);
  if (!icon.empty()) {
    // Format 32 properties travel as longs, whatever their width.
    const std::vector<unsigned long> items(icon.begin(), icon.end());
    XChangeProperty(window_display, window, atom(window_display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
  }
  set_size_hints(true, width, height);
}

void watch_close_requests(void (*on_close_request)()) {
  if (window_display == nullptr) return;
  wm_protocols = atom(window_display, "WM_PROTOCOLS");
  wm_delete_window = atom(window_display, "WM_DELETE_WINDOW");
  close_request_handler = on_close_request;
  previous_client_message_conversion = XESetWireToEvent(window_display, ClientMessage, convert_client_message);
  previous_destroy_conversion = XESetWireToEvent(window_display, DestroyNotify, convert_destroy);
  // The toolkit asks for the window's structure events, its destruction among them; asked for again
  // here so that the end does not rest on that.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(window_display, window, &attributes))
    XSelectInput(window_display, window, attributes.your_event_mask | StructureNotifyMask);
}

void watch_exposures(void (*on_expose)()) {
  if (window_display == nullptr) return;
  expose_handler = on_expose;
  previous_expose_conversion = XESetWireToEvent(window_display, Expose, convert_expose);
}

void fix_window_size(std::int32_t width, std::int32_t height) {
  if (window_display == nullptr) return;
  set_size_hints(true, width, height);
  // A manager that maximised the window regardless keeps it at the maximised size until that ends.
  ask_for_state(false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  XFlush(window_display);
}

void free_window_size() {
  if (window_display != nullptr) set_size_hints(false, 0, 0);
}

ProgramWindowPlace read_window_place() {
  ProgramWindowPlace place;
  if (window_display == nullptr) return place;
  const Window root = DefaultRootWindow(window_display);
  Window child;
  int x = 0, y = 0;
  if (XTranslateCoordinates(window_display, window, root, 0, 0, &x, &y, &child)) {
    place.x = x;
    place.y = y;
  }
  const int screen = DefaultScreen(window_display);
  place.screen_width = DisplayWidth(window_display, screen);
  place.screen_height = DisplayHeight(window_display, screen);
  return place;
}

namespace {

// A window manager runs when the root's check window exists and names itself back. A manager that was
// killed or quit leaves its properties on the root, naming a window that has gone: they count for
// nothing, and neither does what its _NET_SUPPORTED says.
bool window_manager_running() {
  const Atom check = atom(window_display, "_NET_SUPPORTING_WM_CHECK");
  const std::optional<Window> named = window_property(window_display, DefaultRootWindow(window_display), check);
  return named && window_property(window_display, *named, check) == named;
}

// Whether a window manager runs and says it supports the request or state named.
bool manager_supports(const char* request) {
  if (!window_manager_running()) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool supported = false;
  if (XGetWindowProperty(window_display, DefaultRootWindow(window_display), atom(window_display, "_NET_SUPPORTED"), 0,
                         4096, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Atom wanted = atom(window_display, request);
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !supported; ++i) supported = atoms[i] == wanted;
    XFree(data);
  }
  return supported;
}

}  // namespace

void forget_departed_window_manager() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;  // the toolkit meets the same and says so
  const int slot = ignore_protocol_errors(display);
  const Window root = DefaultRootWindow(display);
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  // Held so that a manager starting meanwhile cannot put a check of its own in place before the stale
  // one is taken away.
  XGrabServer(display);
  const std::optional<Window> named = window_property(display, root, check);
  XWindowAttributes attributes{};
  if (named && XGetWindowAttributes(display, *named, &attributes) == 0) XDeleteProperty(display, root, check);
  XUngrabServer(display);
  XSync(display, False);
  stop_ignoring_errors(slot);
  XCloseDisplay(display);
}

void move_window(std::int32_t x, std::int32_t y) {
  if (window_display == nullptr) return;
  if (manager_supports("_NET_MOVERESIZE_WINDOW")) {
    // Static gravity: the place is the client area's, whatever frame the manager draws around it.
    constexpr long static_gravity = StaticGravity, x_given = 1 << 8, y_given = 1 << 9, from_application = 1 << 12;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(window_display, "_NET_MOVERESIZE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_gravity | x_given | y_given | from_application;
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    XSendEvent(window_display, DefaultRootWindow(window_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    // Without a manager (or with one that does not take that request) the window goes where it is
    // moved to.
    XMoveWindow(window_display, window, x, y);
  }
  XFlush(window_display);
}

bool window_manager_present() { return window_display != nullptr && window_manager_running(); }

void enter_full_screen() {
  if (window_display == nullptr) return;
  const Atom state = atom(window_display, "_NET_WM_STATE");
  const Atom full_screen = atom(window_display, "_NET_WM_STATE_FULLSCREEN");
  if (manager_supports("_NET_WM_STATE_FULLSCREEN")) {
    ask_for_state(true, "_NET_WM_STATE_FULLSCREEN");
  } else {
    // No manager to ask: the window covers the screen itself, above the others. The state is written
    // on the window all the same, so that a manager started later keeps it full screen.
    XChangeProperty(window_display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&full_screen), 1);
    const int screen = DefaultScreen(window_display);
    XMoveResizeWindow(window_display, window, 0, 0, static_cast<unsigned>(DisplayWidth(window_display, screen)),
                      static_cast<unsigned>(DisplayHeight(window_display, screen)));
    XRaiseWindow(window_display, window);
  }
  XFlush(window_display);
}

void leave_full_screen() {
  if (window_display == nullptr) return;
  if (manager_supports("_NET_WM_STATE_FULLSCREEN"))
    ask_for_state(false, "_NET_WM_STATE_FULLSCREEN");
  else
    XDeleteProperty(window_display, window, atom(window_display, "_NET_WM_STATE"));
  XFlush(window_display);
}

void keep_display_awake(bool awake) {
  if (window_display == nullptr) return;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Suspending, from version 1.1 on, holds off the screen saver and the display's power saving alike,
  // until it is lifted or this connection closes.
  if (XScreenSaverQueryExtension(window_display, &event_base, &error_base) &&
      XScreenSaverQueryVersion(window_display, &major, &minor) && (major > 1 || (major == 1 && minor >= 1)))
    XScreenSaverSuspend(window_display, awake ? True : False);
  XFlush(window_display);
}
