// The toolkit's events that the program takes for itself as Xlib reads them in (the close request,
// the window's destruction, its exposures), and the window thread's wait for work.

#include <atomic>

#include "host/platform.h"
// clang-format off
#include "host/x11/x11_internal.h"
#define KeyCode XKeyCode
#include <X11/Xlibint.h>  // the hook on the toolkit's incoming events
#undef KeyCode
// clang-format on

namespace {

// The close request, taken from the toolkit's event stream as it is read in.
Atom wm_protocols = None, wm_delete_window = None;
void (*close_request_handler)() = nullptr;
Bool (*previous_client_message_conversion)(Display*, XEvent*, xEvent*) = nullptr;

// Runs while Xlib holds the connection's lock: no Xlib calls here.
Bool convert_client_message(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_client_message_conversion(display, event, wire);
  const XClientMessageEvent& message = event->xclient;
  if (keep && message.window == program_window_id() && message.message_type == wm_protocols && message.format == 32 &&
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
  if (keep && event->xdestroywindow.window == program_window_id() && !window_destroyed.exchange(true))
    close_request_handler();
  return keep;
}

// Exposures, noted as they are read in; the toolkit gets them as well.
void (*expose_handler)() = nullptr;
Bool (*previous_expose_conversion)(Display*, XEvent*, xEvent*) = nullptr;

// Runs while Xlib holds the connection's lock: no Xlib calls here.
Bool convert_expose(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_expose_conversion(display, event, wire);
  if (keep && event->xexpose.window == program_window_id()) expose_handler();
  return keep;
}

}  // namespace

bool program_window_destroyed() { return window_destroyed.load(); }

void watch_close_requests(void (*on_close_request)()) {
  Display* display = toolkit_display();
  if (display == nullptr) return;
  wm_protocols = atom(display, "WM_PROTOCOLS");
  wm_delete_window = atom(display, "WM_DELETE_WINDOW");
  close_request_handler = on_close_request;
  previous_client_message_conversion = XESetWireToEvent(display, ClientMessage, convert_client_message);
  previous_destroy_conversion = XESetWireToEvent(display, DestroyNotify, convert_destroy);
  // The toolkit asks for the window's structure events, its destruction among them; asked for again
  // here so that the end does not rest on that.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, program_window_id(), &attributes))
    XSelectInput(display, program_window_id(), attributes.your_event_mask | StructureNotifyMask);
}

void watch_exposures(void (*on_expose)()) {
  Display* display = toolkit_display();
  if (display == nullptr) return;
  expose_handler = on_expose;
  previous_expose_conversion = XESetWireToEvent(display, Expose, convert_expose);
}

void wait_for_window_work(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline) {
  const int keys = keyboard_descriptor_to_watch();
  const int changes = display_changes_descriptor_to_watch();
  if (keys == -2 || changes == -2) return;
  int toolkit = -1;
  if (Display* display = toolkit_display(); display != nullptr) {
    if (XEventsQueued(display, QueuedAfterFlush) > 0) return;
    toolkit = ConnectionNumber(display);
  }
  wait_for_descriptors({wakeup.descriptor, toolkit, keys, changes}, deadline);
}

void wait_for_display_answer() {
  if (Display* display = toolkit_display(); display != nullptr) XSync(display, False);
}
