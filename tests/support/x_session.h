#pragma once
// What the window tests need to drive the real program as a person would: an X server of their own,
// the program as a child process, and an X client that finds its windows, reads their pixels, types
// keys and asks windows to close as a window manager does.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/png.h"

struct _XDisplay;

namespace test_support {

// X resources by their protocol values, so that users of this header need no Xlib declarations
// (whose names, such as Screen, would collide with the program's own).
using XWindow = unsigned long;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Xvfb on a display number of its own (-displayfd), with -noreset so that lock and key state survive
// the last client's going. The default server sets DISPLAY for this process and its children.
class XServer {
 public:
  explicit XServer(const std::string& screen_size = "1920x1080x24", bool make_default = true);
  // Xorg on Debian's dummy video driver, as a machine without a GPU runs it, with real RandR outputs
  // that xrandr switches off and on: DUMMY0 of 1920 x 1080 at +0+0 and DUMMY1 of 1280 x 1024 at +1920+0,
  // on a screen of at most 3840 x 1080. It takes no input device of the machine's. Xorg needs root:
  // where it cannot start, none, and `why` says why.
  static std::unique_ptr<XServer> two_outputs(std::string& why);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display_name() const { return display_name_; }
  // The server goes away at once, as when it crashes; gives the moment of the kill.
  Clock::time_point kill_now();
  // Held, the server answers nothing until it goes on, as one that hangs (SIGSTOP and SIGCONT). A
  // client of it may block meanwhile.
  void hold(bool held);

 private:
  XServer(const std::vector<std::string>& command, const std::string& files, bool make_default);
  pid_t pid_ = -1;
  std::string display_name_;
  std::string files_;  // the server's own files (Xorg's configuration and log), removed with it
};

// A child process with its standard input and output on pipes.
class ChildProcess {
 public:
  // `environment` entries (NAME=value) are added to this process's environment; `directory`, when
  // given, is its working directory. In a process group of its own, it is ended with every process it
  // started (a window manager's session bus, say).
  ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
               const std::string& directory = "", bool own_process_group = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void write_line(const std::string& line);
  // The next line of standard output, or nothing when none came in time.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = 5s);
  // Waits until a line equal to `expected` arrives; false on timeout or end of output.
  bool wait_for_line(const std::string& expected, std::chrono::milliseconds timeout = 5s);
  // The first line that begins with `prefix`, skipping the others; nothing on timeout or end of output.
  std::optional<std::string> wait_for_line_starting(const std::string& prefix, std::chrono::milliseconds timeout = 5s);
  // The exit status, or nothing if the process is still running after `timeout`. -signal when killed.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  std::string standard_error();  // everything written to standard error so far

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, error_ = -1;
  std::string buffered_, error_text_;
  std::optional<int> status_;
  bool own_process_group_ = false;
};

// The processor time, user and system, that the thread of `pid` named `name` has taken so far; nothing
// when the process has no thread of that name.
std::optional<std::chrono::milliseconds> thread_processor_time(pid_t pid, const std::string& name);

struct WindowGeometry {
  int x = 0, y = 0;  // client area on the root window
  int width = 0, height = 0;
};

class XClient {
 public:
  // Connects to `display_name`, or to DISPLAY when it is empty.
  explicit XClient(const std::string& display_name = "");
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // A mapped window whose WM_NAME is `title`, searched through the whole tree; one other than
  // `other_than` where that is given.
  std::optional<XWindow> find_window(const std::string& title, std::chrono::milliseconds timeout = 5s,
                                     XWindow other_than = 0);
  bool window_gone(XWindow window, std::chrono::milliseconds timeout);
  WindowGeometry geometry(XWindow window);
  // Waits until the client area has the size; false on timeout.
  bool wait_for_size(XWindow window, int width, int height, std::chrono::milliseconds timeout = 5s);
  Image capture(XWindow window);
  // A region of the window: `width` by `height` pixels from (x, y) on.
  Image capture(XWindow window, int x, int y, int width, int height);
  // Looks at the window every 20 ms until `shows` holds of what it shows; false after `timeout`. The
  // last look is left in `last` when it is given.
  bool wait_until_shown(XWindow window, const std::function<bool(const Image&)>& shows,
                        std::chrono::milliseconds timeout = 5s, Image* last = nullptr);
  std::string text_property(XWindow window, const std::string& name);
  XWindow input_focus();
  // Waits until the window has the input focus; false on timeout.
  bool wait_for_focus(XWindow window, std::chrono::milliseconds timeout = 3s);
  XWindow transient_owner(XWindow window);  // WM_TRANSIENT_FOR, 0 for none
  // A window manager's close request: WM_PROTOCOLS with WM_DELETE_WINDOW.
  void send_close_request(XWindow window);
  // Asks the window manager to close the window, as a task bar does (_NET_CLOSE_WINDOW).
  void ask_window_manager_to_close(XWindow window);
  // Asks the window manager, as a pager or task bar does, to maximise the window, to resize it, or to
  // add a state to it (_NET_WM_STATE_DEMANDS_ATTENTION, say).
  void ask_to_maximize(XWindow window);
  void ask_to_resize(XWindow window, int width, int height);
  void ask_to_add_state(XWindow window, const std::string& state);
  // Waits until the window's _NET_WM_STATE names `state`; false on timeout.
  bool wait_for_state(XWindow window, const std::string& state, std::chrono::milliseconds timeout = 5s);
  // Waits until the window manager has dealt with the requests sent before: it answers a later one,
  // _NET_REQUEST_FRAME_EXTENTS about a window of this client's. False on timeout, as with a manager
  // that does not answer that request.
  bool sync_with_window_manager(std::chrono::milliseconds timeout = 5s);
  // The same, for managers that do not answer it (fluxbox): `window` is given the state (such as
  // _NET_WM_STATE_STICKY) and has it taken off again.
  bool sync_with_window_manager_by_state(XWindow window, const std::string& state,
                                         std::chrono::milliseconds timeout = 5s);
  // WM_NORMAL_HINTS: the minimum and maximum sizes, 0 where they are not given.
  struct SizeLimits {
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  };
  SizeLimits size_limits(XWindow window);
  // WM_CLASS: the instance name and the class name, with a NUL between them.
  std::string window_class(XWindow window);
  // A CARDINAL-list property, such as _NET_WM_ICON.
  std::vector<unsigned long> cardinals(XWindow window, const std::string& property);
  // The screen saver as MIT-SCREEN-SAVER reports it: "off", "on", "disabled" (suspended or no
  // timeout), or "" without the extension. set_screen_saver_timeout sets the server's idle time.
  std::string screen_saver_state();
  void set_screen_saver_timeout(int seconds);
  // Whether `upper` lies above `lower` in the stacking order of the root window's children (their
  // frames, under a window manager).
  bool stacked_above(XWindow upper, XWindow lower);
  // Waits until no window manager is left (its check window is gone), then clears what it left on the
  // root window unless told to leave it, as a manager that was killed leaves it; false on timeout.
  bool wait_for_no_window_manager(std::chrono::milliseconds timeout = 5s, bool clear_what_it_left = true);
  // Waits until a window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK) and
  // says what it supports (_NET_SUPPORTED).
  bool window_manager_running(std::chrono::milliseconds timeout = 5s);
  // Waits until a window manager has announced itself and manages windows: one mapped on the root
  // window is given WM_STATE. A manager that has just started may still be loading its theme, and the
  // map requests it takes before its event loop runs are not always dealt with; the probe is mapped
  // again each second until it is managed, and destroyed after.
  bool wait_for_window_manager_ready(std::chrono::milliseconds timeout = 20s);
  // The names of the atoms in an ATOM-list property.
  std::vector<std::string> atom_names(XWindow window, const std::string& property);
  WindowGeometry screen_size();
  // The monitor that holds the window's centre, as RandR lists the active ones; the whole screen where
  // it lists none or none holds it. A window made full screen fills this one.
  WindowGeometry monitor_of(XWindow window);
  XWindow root_window();
  // Presses and releases a key named as in keysymdef.h without XK_ ("y", "Return", "F1") through XTest,
  // with the `modifiers` ("Alt_L", "Shift_L") held around it. Each change reaches the server before the
  // next, 15 ms apart, as a person types.
  void type_key(const std::string& key, const std::vector<std::string>& modifiers = {});
  // The key's press and release sent to the window itself, as events that say the modifiers are held:
  // for a display that gives no window the focus (a headless compositor's).
  void send_key(XWindow window, const std::string& key, const std::vector<std::string>& modifiers = {});
  // Each key pressed and released at once after the one before, as a burst; "exclam" is typed as
  // Shift+1. Returns when the server has them all.
  void type_burst(const std::vector<std::string>& keys);
  // Each gives the moment the server had the change.
  Clock::time_point press_key(const std::string& key);
  Clock::time_point release_key(const std::string& key);
  // One change, without the pause after it; gives the moment the server had it.
  Clock::time_point key_change(const std::string& key, bool press);
  // A window of this client's in `colour` (0xRRGGBB), laid over the whole of `window` and above every
  // other, which no window manager manages; destroy_window takes it away again and so uncovers `window`.
  XWindow cover(XWindow window, std::uint32_t colour);
  void destroy_window(XWindow window);
  // Whether a compositing manager runs (it owns _NET_WM_CM_S0): it keeps each window's picture, so
  // what covers a window does not reach the window's own pixels.
  bool compositing_manager_running();
  // Hides the window and, once the server has unmapped it, shows it again.
  void unmap_and_map(XWindow window);
  // Whether the pointer, moved into the middle of `window`, shows as nothing there: every pixel of the
  // cursor image the server shows (XFixes) is transparent.
  bool pointer_hidden_over(XWindow window);
  // Gives the window the keyboard focus, as a click into it does.
  void set_input_focus(XWindow window);
  void click(XWindow window, int x, int y);

 private:
  ::_XDisplay* display_ = nullptr;
};

// The name of a test's run with the program cycling as fast as it may, or saving power (--power-save).
inline std::string pacing_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "SavingPower" : "Cycling";
}

}  // namespace test_support
