// The display connection's life: thread safety, the errors expected on this layer's own connections,
// and a clean end when the display goes away.

#include <unistd.h>

#include <array>
#include <atomic>

#include "host/platform.h"
#include "host/x11/x11_internal.h"

namespace {

std::atomic<Window> program_window{0};

// Connections of this layer's own (message boxes, the keyboard): X protocol errors on them (a focus
// given back to a window that has gone, say) are expected and ignored. Errors on other connections go
// to the previous handler.
constexpr int max_connections_ignored = 8;
std::array<std::atomic<Display*>, max_connections_ignored> connections_ignored{};
XErrorHandler previous_error_handler = nullptr;

int on_protocol_error(Display* display, XErrorEvent* error) {
  for (const auto& connection : connections_ignored)
    if (connection.load() == display) return 0;
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// The display went away: nothing can be shown any more, so the run has failed. _exit, because the
// other threads are still running and exit-time clean-up would race them.
int on_connection_lost(Display*) {
  static const char message[] = "The connection to the X display was lost\n";
  [[maybe_unused]] const auto written = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

}  // namespace

Window program_window_id() { return program_window.load(); }

void set_program_window_id(Window window) { program_window.store(window); }

int ignore_protocol_errors(Display* display) {
  for (int slot = 0; slot < max_connections_ignored; ++slot) {
    Display* none = nullptr;
    if (connections_ignored[slot].compare_exchange_strong(none, display)) return slot;
  }
  return -1;
}

void stop_ignoring_errors(int slot) {
  if (slot >= 0) connections_ignored[slot].store(nullptr);
}

void start_display_services() {
  XInitThreads();
  previous_error_handler = XSetErrorHandler(on_protocol_error);
  XSetIOErrorHandler(on_connection_lost);
}
