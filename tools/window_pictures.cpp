// Keeps the picture of a window of an X display in a PNG file, taken again every second: the board on a
// display nobody looks at (./dev run --virtual) seen by whoever opens the file. Each picture is written
// beside the file and renamed over it, so that a viewer never opens one half written. It ends with the
// display.
//   window_pictures DISPLAY TITLE OUTPUT.png

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tools/window_picture.h"

namespace {

// The first window, depth first from `under`, that is shown and titled `title`.
std::optional<Window> shown_window_titled(Display* display, Window under, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) && name != nullptr && title == name &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      found = children[i];
    if (name != nullptr) XFree(name);
    if (!found) found = shown_window_titled(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// A window may go between being found and being read: that picture is skipped, not a fault.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// The display has gone: so has the board on it, and there is nothing more to show.
int display_gone(Display*) { std::exit(0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: window_pictures DISPLAY TITLE OUTPUT.png\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == nullptr) {
    std::fprintf(stderr, "window_pictures: cannot open display %s\n", argv[1]);
    return 1;
  }
  XSetErrorHandler(ignore_error);
  XSetIOErrorHandler(display_gone);
  const std::string title = argv[2], output = argv[3], written = output + ".new";
  for (auto next = std::chrono::steady_clock::now();; next += std::chrono::seconds(1)) {
    std::this_thread::sleep_until(next);
    const auto window = shown_window_titled(display, DefaultRootWindow(display), title);
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display, *window, &attributes)) continue;
    const auto picture = pictures::window_picture(display, *window, 0, 0, attributes.width, attributes.height);
    if (picture && pictures::write_png(written, *picture)) std::rename(written.c_str(), output.c_str());
  }
}
