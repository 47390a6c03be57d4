// The display connection's life: thread safety, the errors that come on every connection of the
// program (the toolkit's too), and a clean end when the display goes away.

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/platform.h"
#include "host/x11/x11_internal.h"

namespace {

const char* program_name = "election-board";

std::atomic<Window> program_window{0};

// Connections of this layer's own (message boxes, the keyboard): X protocol errors on them (a focus
// given back to a window that has gone, say) are expected and ignored.
constexpr int max_connections_ignored = 8;
std::array<std::atomic<Display*>, max_connections_ignored> connections_ignored{};

// GLX's errors on the toolkit's connection are numbered from a base of their own.
std::atomic<Display*> glx_display{nullptr};
std::atomic<int> glx_error_base{-1};
// GLX's error numbers above its base for a drawable or window that does not exist.
constexpr int glx_bad_drawable = 2, glx_bad_current_window = 5, glx_bad_current_drawable = 11, glx_bad_window = 12;

// An error about a window or drawable that does not exist (any more): another client destroyed it, or
// a window manager that has gone left its check window's id behind. Nothing of it is left to act on.
bool names_window_gone(Display* display, const XErrorEvent& error) {
  if (error.error_code == BadWindow || error.error_code == BadDrawable) return true;
  const int base = glx_error_base.load();
  if (display != glx_display.load() || base < 0) return false;
  const int glx_error = error.error_code - base;
  return glx_error == glx_bad_drawable || glx_error == glx_bad_current_window ||
         glx_error == glx_bad_current_drawable || glx_error == glx_bad_window;
}

// Any other error means a request the program relies on has failed: the run cannot go on. The line
// names the display and the request, as Xlib's own texts give them (they need no round trip).
[[noreturn]] void end_on_fatal_error(Display* display, const XErrorEvent& error) {
  char error_text[160] = "", request_number[16], request_text[160] = "";
  XGetErrorText(display, error.error_code, error_text, sizeof error_text);
  std::snprintf(request_number, sizeof request_number, "%d", error.request_code);
  XGetErrorDatabaseText(display, "XRequest", request_number, request_number, request_text, sizeof request_text);
  std::fprintf(stderr, "%s: X error on display %s: %s, in request %s (minor %d) on resource 0x%lx\n", program_name,
               DisplayString(display), error_text, request_text, error.minor_code, error.resourceid);
  std::fflush(nullptr);
  // Not exit(): the other threads are still running, and exit-time clean-up would race them.
  _exit(1);
}

int on_protocol_error(Display* display, XErrorEvent* error) {
  for (const auto& connection : connections_ignored)
    if (connection.load() == display) return 0;
  if (names_window_gone(display, *error)) return 0;
  end_on_fatal_error(display, *error);
}

// The display went away: nothing can be shown any more, so the run has failed. Every connection meets
// it, each on its own thread: the first one says so and ends the process, the others wait for that.
int on_connection_lost(Display* display) {
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (!ending.test_and_set()) {
    // A reply that could not be taken in for want of memory ends the connection as a display gone
    // away does: the line names what was lacking.
    char line[256];
    const char* const shortage = shortage_of_resources();
    const int length = shortage != nullptr
                           ? std::snprintf(line, sizeof line, "%s: the connection to the X display %s failed: %s\n",
                                           program_name, DisplayString(display), shortage)
                           : std::snprintf(line, sizeof line, "%s: the connection to the X display %s was lost\n",
                                           program_name, DisplayString(display));
    if (length > 0) {
      [[maybe_unused]] const auto written = write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    }
    _exit(1);
  }
  for (;;) pause();
}

// Room the GL driver takes beside the program when the window opens, in address space.
constexpr std::size_t driver_room = std::size_t{256} << 20;

}  // namespace

const char* shortage_of_resources() {
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) {
    if (errno == EMFILE || errno == ENFILE) return "too many open files";
    if (errno == ENOMEM) return "out of memory";
  } else {
    close(probe);
  }
  // Reserved without being taken: a limit on the address space refuses it, free memory does not matter.
  void* room = mmap(nullptr, driver_room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return "out of memory";
  munmap(room, driver_room);
  return nullptr;
}

void report_connection_failure(const char* whose) {
  const char* const display = XDisplayName(nullptr);
  const char* const shortage = shortage_of_resources();
  std::fprintf(stderr, "%s: the %s connection to the X display %s could not be opened: %s\n", program_name, whose,
               display, shortage != nullptr ? shortage : "the display refused it");
}

void name_process(Display* display, Window window) {
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(hosts, 1, &machine) != 0) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
  }
  const unsigned long pid = static_cast<unsigned long>(getpid());  // format 32 travels as long
  XChangeProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

Window program_window_id() { return program_window.load(); }

void set_program_window_id(Window window) { program_window.store(window); }

void note_glx_errors(Display* display, int error_base) {
  glx_error_base.store(error_base);
  glx_display.store(display);
}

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

void start_display_services(const char* name) {
  program_name = name;
  XInitThreads();
  // Both handlers serve every connection of the process, the toolkit's among them, from its first
  // request on: Xlib's own would end the process with exit() beside the running threads.
  XSetErrorHandler(on_protocol_error);
  XSetIOErrorHandler(on_connection_lost);
}

void wait_for_descriptors(std::initializer_list<int> descriptors, std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> watched;
  for (const int descriptor : descriptors) watched.push_back(pollfd{descriptor, POLLIN, 0});
  while (poll(watched.data(), watched.size(), poll_timeout_ms(deadline)) < 0 && errno == EINTR) {
  }
}

QueryDisplay::QueryDisplay() : display_(toolkit_display()) {
  if (display_ != nullptr) return;
  display_ = XOpenDisplay(nullptr);
  if (display_ != nullptr) slot_ = ignore_protocol_errors(display_);
  own_ = display_ != nullptr;
}

QueryDisplay::~QueryDisplay() {
  if (!own_) return;
  XSync(display_, False);
  stop_ignoring_errors(slot_);
  XCloseDisplay(display_);
}
