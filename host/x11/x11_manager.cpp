// The window manager as the program meets it: whether one runs, what it says it supports, the
// requests it is sent, and what one that has gone left behind. Also the reading of properties, which
// is mostly the manager's.

#include <algorithm>
#include <mutex>

#include "host/platform.h"
#include "host/x11/x11_internal.h"

std::vector<long> property_items(Display* display, Window owner, Atom property, Atom type, long most) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(display, owner, property, 0, most, False, type, &actual_type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    // Format 32 comes as longs, whatever their width.
    if (actual_type == type && format == 32) {
      const auto* values = reinterpret_cast<const long*>(data);
      items.assign(values, values + count);
    }
    XFree(data);
  }
  return items;
}

std::optional<long> first_item(Display* display, Window owner, Atom property, Atom type) {
  const std::vector<long> items = property_items(display, owner, property, type, 1);
  if (items.empty()) return std::nullopt;
  return items.front();
}

void send_to_manager(Display* display, Window about, const char* message_type, std::initializer_list<long> items) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = about;
  event.xclient.message_type = atom(display, message_type);
  event.xclient.format = 32;
  int at = 0;
  for (const long item : items)
    if (at < 5) event.xclient.data.l[at++] = item;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

namespace {

// The one window a WINDOW property names, if it has one.
std::optional<Window> window_property(Display* display, Window owner, Atom property) {
  const std::optional<long> named = first_item(display, owner, property, XA_WINDOW);
  if (!named) return std::nullopt;
  return static_cast<Window>(*named);
}

// The check window of the manager that runs, if one does.
std::optional<Window> running_check_window(Display* display) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  const std::optional<Window> named = window_property(display, DefaultRootWindow(display), check);
  if (!named || window_property(display, *named, check) != named) return std::nullopt;
  return named;
}

// What the manager of that check window said it supports. A manager sets the list before it names
// its check window, and keeps it while it runs.
struct SupportedList {
  Window check_window = 0;
  std::vector<Atom> atoms;
};
std::mutex supported_lock;
SupportedList supported;

}  // namespace

bool window_manager_running(Display* display) { return running_check_window(display).has_value(); }

bool manager_supports(Display* display, const char* name) {
  const std::optional<Window> check = running_check_window(display);
  if (!check) return false;
  const std::lock_guard<std::mutex> hold(supported_lock);
  if (supported.check_window != *check) {
    const std::vector<long> items =
        property_items(display, DefaultRootWindow(display), atom(display, "_NET_SUPPORTED"), XA_ATOM, 4096);
    supported.check_window = *check;
    supported.atoms.assign(items.begin(), items.end());
  }
  return std::find(supported.atoms.begin(), supported.atoms.end(), atom(display, name)) != supported.atoms.end();
}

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

bool window_manager_present() {
  const QueryDisplay display;
  return display.get() != nullptr && window_manager_running(display.get());
}
