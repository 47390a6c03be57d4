// The program's window as the X display knows it: which window the toolkit made, whether a window
// manager runs at all, how it is asked to decorate, size, place and name the window, full screen with
// a manager or without one, the close request and the window's destruction taken from the toolkit's
// events, its exposures noted, and the screen saver held off in full screen.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "host/platform.h"
// clang-format off
#include "host/x11/x11_internal.h"
#include <GL/glx.h>  // after Xlib, which the layer includes its own way
#define KeyCode XKeyCode
#include <X11/Xlibint.h>  // the hook on the toolkit's incoming events
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#undef KeyCode
// clang-format on

namespace {

// The toolkit's connection, on which the window thread makes every request about its window.
Display* window_display = nullptr;
Window window = 0;

// The first item of a format-32 property of the type given, if it has one.
std::optional<long> first_item(Display* display, Window owner, Atom property, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> item;
  if (XGetWindowProperty(display, owner, property, 0, 1, False, type, &actual_type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (actual_type == type && format == 32 && count >= 1) item = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return item;
}

// The toolkit's connection once the window exists; before, one opened for the question and closed
// after it, on which errors pass unseen.
class QueryDisplay {
 public:
  QueryDisplay() : display_(window_display) {
    if (display_ != nullptr) return;
    display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) slot_ = ignore_protocol_errors(display_);
    own_ = display_ != nullptr;
  }
  ~QueryDisplay() {
    if (!own_) return;
    XSync(display_, False);
    stop_ignoring_errors(slot_);
    XCloseDisplay(display_);
  }
  QueryDisplay(const QueryDisplay&) = delete;
  QueryDisplay& operator=(const QueryDisplay&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_ = nullptr;
  bool own_ = false;
  int slot_ = -1;
};

// The size of a window (the root's is the screen's), asked of the server: Xlib's own record of the
// screen's size is brought up to date only by events this connection may not take.
struct PixelSize {
  std::int32_t width, height;
};
std::optional<PixelSize> window_size(Display* display, Window of) {
  Window unused_root;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display, of, &unused_root, &x, &y, &width, &height, &border, &depth) == 0) return std::nullopt;
  return PixelSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// The one window a WINDOW property names, if it has one. A request about a window that has gone
// fails, and its error passes unseen.
std::optional<Window> window_property(Display* display, Window owner, Atom property) {
  const std::optional<long> named = first_item(display, owner, property, XA_WINDOW);
  if (!named) return std::nullopt;
  return static_cast<Window>(*named);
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
  // A place asked for (-geometry, --monitor) stays asked for: a manager that places windows itself
  // honours only a place the hints give.
  XSizeHints hints{}, before{};
  long supplied = 0;
  if (XGetWMNormalHints(window_display, window, &before, &supplied) != 0 && (before.flags & (USPosition | PPosition))) {
    hints.flags = before.flags & (USPosition | PPosition);
    hints.x = before.x;
    hints.y = before.y;
  }
  if (fixed) {
    hints.flags |= PSize | PMinSize | PMaxSize;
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

// The window's WM_STATE as its manager set it: 1 normal, 3 iconic, 0 withdrawn; none when the
// manager has set none, or has taken it away.
std::optional<long> manager_state(Display* display, Window managed) {
  const Atom wm_state = atom(display, "WM_STATE");
  return first_item(display, managed, wm_state, wm_state);
}

// Waits, looking every 5 ms for at most a second, until `reached` holds of the window's WM_STATE.
template <typename Reached>
void wait_for_manager_state(Reached reached) {
  for (int look = 0; look < 200 && !reached(manager_state(window_display, window)); ++look) {
    timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
}

bool window_manager_running(Display* display);

// The toolkit maps the window as it makes it, before its size hints, class and icon are set, and a
// manager that decides at the map (whether it floats, which actions it offers, by which class it goes)
// never sees them. Once the manager has it, the window is withdrawn as ICCCM says, and mapped again
// when the manager has let it go: the manager meets it anew, with all of them set. A manager that
// does not answer within a second at each step is not waited for longer.
void meet_the_manager_again() {
  XSync(window_display, False);
  wait_for_manager_state([](std::optional<long> state) { return state && *state != 0; });
  XWithdrawWindow(window_display, window, DefaultScreen(window_display));
  XSync(window_display, False);
  wait_for_manager_state([](std::optional<long> state) { return !state || *state == 0; });
  XMapWindow(window_display, window);
  // Until the manager has it again: what follows (full screen at start, say) must not reach the
  // manager before its decision.
  XSync(window_display, False);
  wait_for_manager_state([](std::optional<long> state) { return state && *state != 0; });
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
  if (window_manager_running(window_display)) meet_the_manager_again();
}

bool program_window_destroyed() { return window_destroyed.load(); }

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
  if (const std::optional<PixelSize> screen = window_size(window_display, root)) {
    place.screen_width = screen->width;
    place.screen_height = screen->height;
  }
  return place;
}

namespace {

// A window manager runs when the root's check window exists and names itself back. A manager that was
// killed or quit leaves its properties on the root, naming a window that has gone: they count for
// nothing, and neither does what its _NET_SUPPORTED says.
bool window_manager_running(Display* display) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  const std::optional<Window> named = window_property(display, DefaultRootWindow(display), check);
  return named && window_property(display, *named, check) == named;
}

// Whether a window manager runs and says it supports the request or state named.
bool manager_supports(const char* request) {
  if (!window_manager_running(window_display)) return false;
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
  const QueryDisplay query;  // before the window: a connection of its own
  Display* display = query.get();
  if (display == nullptr) return;  // the toolkit meets the same and says so
  const Window root = DefaultRootWindow(display);
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  // Held so that a manager starting meanwhile cannot put a check of its own in place before the stale
  // one is taken away.
  XGrabServer(display);
  const std::optional<Window> named = window_property(display, root, check);
  XWindowAttributes attributes{};
  if (named && XGetWindowAttributes(display, *named, &attributes) == 0) XDeleteProperty(display, root, check);
  XUngrabServer(display);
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

bool window_manager_present() {
  const QueryDisplay display;
  return display.get() != nullptr && window_manager_running(display.get());
}

std::optional<ScreenLayout> read_screen_layout() {
  const QueryDisplay query;
  Display* display = query.get();
  if (display == nullptr) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  ScreenLayout layout;
  const std::optional<PixelSize> screen = window_size(display, root);
  if (!screen) return std::nullopt;
  layout.width = screen->width;
  layout.height = screen->height;
  // Whether the display lists monitors (RandR 1.5) is asked once: the server does not change.
  static const bool lists_monitors = [display] {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
  }();
  if (lists_monitors) {
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count); monitors != nullptr) {
      for (int i = 0; i < count; ++i) {
        char* name = XGetAtomName(display, monitors[i].name);
        layout.monitors.push_back(Monitor{
            name != nullptr ? name : std::to_string(i + 1),
            ScreenArea{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height}, monitors[i].primary != 0});
        if (name != nullptr) XFree(name);
      }
      XRRFreeMonitors(monitors);
    }
  }
  if (layout.monitors.empty())
    layout.monitors.push_back(Monitor{"screen", ScreenArea{0, 0, layout.width, layout.height}, true});
  return layout;
}

std::optional<ScreenArea> read_work_area() {
  const QueryDisplay query;
  Display* display = query.get();
  if (display == nullptr || !window_manager_running(display)) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  const long desktop = first_item(display, root, atom(display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL).value_or(0);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<ScreenArea> area;
  if (XGetWindowProperty(display, root, atom(display, "_NET_WORKAREA"), 0, 4096, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* values = reinterpret_cast<const long*>(data);
    const unsigned long first = static_cast<unsigned long>(desktop) * 4;
    if (format == 32 && desktop >= 0 && first + 4 <= count)
      area = ScreenArea{static_cast<std::int32_t>(values[first]), static_cast<std::int32_t>(values[first + 1]),
                        static_cast<std::int32_t>(values[first + 2]), static_cast<std::int32_t>(values[first + 3])};
    XFree(data);
  }
  if (area && (area->width <= 0 || area->height <= 0)) area.reset();
  return area;
}

bool enter_full_screen(const ScreenArea& monitor, std::size_t monitor_index, std::size_t monitor_count) {
  if (window_display == nullptr) return false;
  const Atom state = atom(window_display, "_NET_WM_STATE");
  const Atom full_screen = atom(window_display, "_NET_WM_STATE_FULLSCREEN");
  if (manager_supports("_NET_WM_STATE_FULLSCREEN")) {
    // A manager makes a window full screen on the monitor it is on: it goes there first.
    const std::optional<PixelSize> size = monitor_count > 1 ? window_size(window_display, window) : std::nullopt;
    if (size)
      move_window(monitor.x + (monitor.width - size->width) / 2, monitor.y + (monitor.height - size->height) / 2);
    ask_for_state(true, "_NET_WM_STATE_FULLSCREEN");
    if (monitor_count > 1 && manager_supports("_NET_WM_FULLSCREEN_MONITORS")) {
      // The monitor's number in RandR's list, which is also its number as Xinerama counts them.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = atom(window_display, "_NET_WM_FULLSCREEN_MONITORS");
      event.xclient.format = 32;
      for (int edge = 0; edge < 4; ++edge) event.xclient.data.l[edge] = static_cast<long>(monitor_index);
      event.xclient.data.l[4] = 1;  // asked for by the application
      XSendEvent(window_display, DefaultRootWindow(window_display), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(window_display);
    return true;
  }
  // No manager to ask: the window covers the monitor itself, above the others. The state is written on
  // the window all the same, so that a manager started later keeps it full screen.
  XChangeProperty(window_display, window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&full_screen), 1);
  XMoveResizeWindow(window_display, window, monitor.x, monitor.y, static_cast<unsigned>((std::max)(1, monitor.width)),
                    static_cast<unsigned>((std::max)(1, monitor.height)));
  XRaiseWindow(window_display, window);
  XFlush(window_display);
  return false;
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

void wait_for_window_work(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline) {
  const int keys = keyboard_descriptor_to_watch();
  if (keys == -2) return;
  int toolkit = -1;
  if (window_display != nullptr) {
    if (XEventsQueued(window_display, QueuedAfterFlush) > 0) return;
    toolkit = ConnectionNumber(window_display);
  }
  wait_for_descriptors({wakeup.descriptor, toolkit, keys}, deadline);
}
