// The program's window as the X display knows it: which window the toolkit made, how the window
// manager is asked to decorate, size, place and name it, and full screen with a manager or without
// one.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "host/platform.h"
// clang-format off
#include "host/x11/x11_internal.h"
#include <GL/glx.h>  // after Xlib, which the layer includes its own way
// clang-format on

namespace {

// The toolkit's connection, on which the window thread makes every request about its window.
Display* window_display = nullptr;
Window window = 0;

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
  send_to_manager(window_display, window, "_NET_WM_STATE",
                  {add ? 1 : 0, static_cast<long>(atom(window_display, state)),
                   other_state != nullptr ? static_cast<long>(atom(window_display, other_state)) : 0,
                   1});  // asked for by the application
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

void move_window(std::int32_t x, std::int32_t y) {
  if (window_display == nullptr) return;
  if (manager_supports(window_display, "_NET_MOVERESIZE_WINDOW")) {
    // Static gravity: the place is the client area's, whatever frame the manager draws around it.
    constexpr long static_gravity = StaticGravity, x_given = 1 << 8, y_given = 1 << 9, from_application = 1 << 12;
    send_to_manager(window_display, window, "_NET_MOVERESIZE_WINDOW",
                    {static_gravity | x_given | y_given | from_application, x, y});
  } else {
    // Without a manager (or with one that does not take that request) the window goes where it is
    // moved to.
    XMoveWindow(window_display, window, x, y);
  }
  XFlush(window_display);
}

namespace {

// The window's client area on the screen.
std::optional<ScreenArea> window_area() {
  const std::optional<PixelSize> size = window_size(window_display, window);
  Window child;
  int x = 0, y = 0;
  if (!size || !XTranslateCoordinates(window_display, window, DefaultRootWindow(window_display), 0, 0, &x, &y, &child))
    return std::nullopt;
  return ScreenArea{x, y, size->width, size->height};
}

}  // namespace

bool enter_full_screen(const ScreenArea& monitor, std::size_t monitor_index, std::size_t monitor_count,
                       FullScreenAsk ask) {
  const bool again = ask == FullScreenAsk::again;
  if (window_display == nullptr) return false;
  const Atom state = atom(window_display, "_NET_WM_STATE");
  const Atom full_screen = atom(window_display, "_NET_WM_STATE_FULLSCREEN");
  if (manager_supports(window_display, "_NET_WM_STATE_FULLSCREEN")) {
    // A full-screen window is moved by no manager: where its full screen lies elsewhere, it is taken
    // off, so that the window can go to the monitor, and asked for again there.
    if (again) ask_for_state(false, "_NET_WM_STATE_FULLSCREEN");
    // A manager makes a window full screen on the monitor it is on: it goes there first, unless it is
    // wholly there already. Moved then, it would be restored to the moved place, which a manager that
    // keeps the frame's place (fluxbox) restores with its title bar inside the client's old place.
    if (monitor_count > 1 || again) {
      const std::optional<ScreenArea> now = window_area();
      if (now && (again || !lies_within(*now, monitor))) {
        const std::int32_t width = (std::min)(now->width, monitor.width);
        const std::int32_t height = (std::min)(now->height, monitor.height);
        move_window(monitor.x + (monitor.width - width) / 2, monitor.y + (monitor.height - height) / 2);
      }
    }
    ask_for_state(true, "_NET_WM_STATE_FULLSCREEN");
    // The monitor's number in RandR's list, which is also its number as Xinerama counts them. Once the
    // screen has changed, also where one monitor is left: the manager may still hold one that is gone.
    if ((monitor_count > 1 || ask != FullScreenAsk::first) &&
        manager_supports(window_display, "_NET_WM_FULLSCREEN_MONITORS")) {
      const auto head = static_cast<long>(monitor_index);
      send_to_manager(window_display, window, "_NET_WM_FULLSCREEN_MONITORS",
                      {head, head, head, head, 1});  // asked for by the application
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
  if (manager_supports(window_display, "_NET_WM_STATE_FULLSCREEN"))
    ask_for_state(false, "_NET_WM_STATE_FULLSCREEN");
  else
    XDeleteProperty(window_display, window, atom(window_display, "_NET_WM_STATE"));
  XFlush(window_display);
}

Display* toolkit_display() { return window_display; }
