// The screen as the program window meets it: its monitors as RandR lists them, the window manager's
// work area, the screen saver held off in full screen, and a connection of its own that hears of
// changes to any of these, and of a window manager's coming and going, as they happen.

#include <poll.h>

#include <map>
#include <optional>
#include <string>

#include "host/platform.h"
// clang-format off
#include "host/x11/x11_internal.h"
#define KeyCode XKeyCode
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#undef KeyCode
// clang-format on

namespace {

// The size of a window (the root's is the screen's), asked of the server: Xlib's own record of the
// screen's size is brought up to date only by events this connection may not take.
std::optional<ScreenArea> root_size(Display* display) {
  Window unused_root;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display, DefaultRootWindow(display), &unused_root, &x, &y, &width, &height, &border, &depth) == 0)
    return std::nullopt;
  return ScreenArea{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// A monitor's name, by its atom: an atom's name never changes, so each is asked of the server once.
// Window thread.
std::string monitor_name(Display* display, Atom name_atom, int index) {
  static std::map<Atom, std::string> names;
  if (const auto known = names.find(name_atom); known != names.end()) return known->second;
  char* name = XGetAtomName(display, name_atom);
  if (name == nullptr) return std::to_string(index);
  std::string text = name;
  XFree(name);
  return names[name_atom] = text;
}

}  // namespace

std::optional<ScreenLayout> read_screen_layout() {
  const QueryDisplay query;
  Display* display = query.get();
  if (display == nullptr) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  ScreenLayout layout;
  const std::optional<ScreenArea> screen = root_size(display);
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
      for (int i = 0; i < count; ++i)
        layout.monitors.push_back(
            Monitor{monitor_name(display, monitors[i].name, i),
                    ScreenArea{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height},
                    monitors[i].primary != 0});
      XRRFreeMonitors(monitors);
    }
  }
  return layout;
}

std::optional<ScreenArea> read_work_area() {
  const QueryDisplay query;
  Display* display = query.get();
  if (display == nullptr || !window_manager_running(display)) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  const long desktop = first_item(display, root, atom(display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL).value_or(0);
  const std::vector<long> areas = property_items(display, root, atom(display, "_NET_WORKAREA"), XA_CARDINAL, 4096);
  const std::size_t first = static_cast<std::size_t>(desktop) * 4;
  if (desktop < 0 || first + 4 > areas.size()) return std::nullopt;
  const ScreenArea area{static_cast<std::int32_t>(areas[first]), static_cast<std::int32_t>(areas[first + 1]),
                        static_cast<std::int32_t>(areas[first + 2]), static_cast<std::int32_t>(areas[first + 3])};
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

void keep_display_awake(bool awake) {
  Display* display = toolkit_display();
  if (display == nullptr) return;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Suspending, from version 1.1 on, holds off the screen saver and the display's power saving alike,
  // until it is lifted or this connection closes.
  if (XScreenSaverQueryExtension(display, &event_base, &error_base) &&
      XScreenSaverQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 1)))
    XScreenSaverSuspend(display, awake ? True : False);
  XFlush(display);
}

namespace {

// The watching connection, and the first event numbers of the extensions it hears; -1 without them.
Display* watch_display = nullptr;
int randr_event_base = -1;
int fixes_event_base = -1;
Atom manager_selection = None;
Atom check_property = None, supported_property = None, work_area_property = None, desktop_property = None;
Atom window_state_property = None;
Window watched_window = 0;

}  // namespace

void watch_display_changes() {
  if (watch_display != nullptr || toolkit_display() == nullptr) return;
  watch_display = XOpenDisplay(DisplayString(toolkit_display()));
  if (watch_display == nullptr) return;  // changes are still seen at the board's second
  ignore_protocol_errors(watch_display);
  Display* display = watch_display;
  const Window root = DefaultRootWindow(display);
  int error_base = 0;
  if (XRRQueryExtension(display, &randr_event_base, &error_base))
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  else
    randr_event_base = -1;
  // A manager owns WM_Sn for the screen it manages, however it announces itself; its owner's change,
  // its window's end or its connection's close says that one has come or gone.
  manager_selection = atom(display, ("WM_S" + std::to_string(DefaultScreen(display))).c_str());
  if (XFixesQueryExtension(display, &fixes_event_base, &error_base))
    XFixesSelectSelectionInput(display, root, manager_selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  else
    fixes_event_base = -1;
  check_property = atom(display, "_NET_SUPPORTING_WM_CHECK");
  supported_property = atom(display, "_NET_SUPPORTED");
  work_area_property = atom(display, "_NET_WORKAREA");
  desktop_property = atom(display, "_NET_CURRENT_DESKTOP");
  window_state_property = atom(display, "_NET_WM_STATE");
  XSelectInput(display, root, PropertyChangeMask);
  watched_window = program_window_id();
  if (watched_window != 0) XSelectInput(display, watched_window, PropertyChangeMask);
  XFlush(display);
}

DisplayChanges take_display_changes() {
  DisplayChanges changes;
  if (watch_display == nullptr) return changes;
  // Asked each time round the window's loop: without a reading system call where nothing has come.
  if (XEventsQueued(watch_display, QueuedAlready) == 0) {
    pollfd ready{ConnectionNumber(watch_display), POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return changes;
  }
  while (XPending(watch_display) > 0) {
    XEvent event;
    XNextEvent(watch_display, &event);
    if (randr_event_base >= 0 &&
        (event.type == randr_event_base + RRScreenChangeNotify || event.type == randr_event_base + RRNotify)) {
      XRRUpdateConfiguration(&event);
      changes.screen = true;
    } else if (fixes_event_base >= 0 && event.type == fixes_event_base + XFixesSelectionNotify) {
      changes.manager = true;
    } else if (event.type == PropertyNotify) {
      const Atom changed = event.xproperty.atom;
      if (event.xproperty.window == watched_window) {
        if (changed == window_state_property) changes.window_state = true;
      } else if (changed == check_property || changed == supported_property) {
        changes.manager = true;
      } else if (changed == work_area_property || changed == desktop_property) {
        changes.work_area = true;
      }
    }
  }
  return changes;
}

int display_changes_descriptor_to_watch() {
  if (watch_display == nullptr) return -1;
  // Nothing is sent on it after the start: what it holds is what take_display_changes left.
  return XEventsQueued(watch_display, QueuedAlready) > 0 ? -2 : ConnectionNumber(watch_display);
}
