#pragma once
// Every call the host makes out to the display system, and the records it gets back. The window's
// own files (freeglut and GL) and host/x11/ (Xlib) carry them out; the rest of the host sees only
// this header. Each call says on which thread it runs and whether it blocks.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/wakeup.h"
#include "host/screen_layout.h"
#include "runtime/key_codes.h"
#include "runtime/message_box.h"

// --- start-up --------------------------------------------------------------------------------------

// Window thread, first of all, before any other thread exists. Does not block. Makes the display
// library safe for threads, and sets how every display connection of the process meets its errors:
// an error about a window that no longer exists is passed over; any other error, or the connection
// lost, writes one line to the error output beginning with `program_name` and ends the process with
// status 1.
void start_display_services(const char* program_name);

// Any thread, where a connection or the GL driver could not be had. Does not block. What the process
// lacks: "too many open files" where no file descriptor is left, "out of memory" where the address
// space has no room for the GL driver; nullptr where neither is short and the display is to blame.
const char* shortage_of_resources();

// Window thread, at start-up, before the window opens. A few round trips to the display. Opens the
// keyboard's own display connections; without a display every key reads as up and nothing is delivered.
// False, after a line on the error output, when one of them could not be opened for want of
// descriptors or memory: then the window could not open either.
bool open_keyboard_connection();

// --- the window ------------------------------------------------------------------------------------

// Window thread, before the toolkit opens its connection. A few round trips to the display, on a
// connection opened and closed for it. A window manager that was killed or quit leaves its check on the
// root window, naming a window that has gone; the toolkit takes that for a fatal error. Such a check
// is taken away, under a server grab so that a manager starting meanwhile keeps its own.
void forget_departed_window_manager();

// Window thread, just after the toolkit made the window. Does not block. Records it as the program's
// window, which from now on owns the owned message boxes; asks the window manager for a title bar with
// close and minimize buttons but no sizing border or maximize button, and for the fixed size it opened
// at, `width` x `height`; names the window's class "election-board"; and gives it `icon` when it is not
// empty: the icon at one or more sizes, each as its width, its height and its pixels row by row,
// 0xAARRGGBB.
void adopt_program_window(const std::vector<std::uint32_t>& icon, std::int32_t width, std::int32_t height);

// Window thread, once the window is adopted. Does not block. The window manager's close request
// (WM_DELETE_WINDOW) calls `on_close_request` and goes no further: the toolkit, which would destroy
// the window, never sees it.
void watch_close_requests(void (*on_close_request)());

// Any thread. Does not block. Whether another client has destroyed the program window: from then on
// nothing may be drawn into it, since the GL driver would take the size of a window that is not there
// from a request that failed.
bool program_window_destroyed();

// Window thread, once the window is adopted. Does not block. Each Expose of the window calls
// `on_expose` as the toolkit's connection reads it in (no display calls may be made there); the toolkit
// still sees the event.
void watch_exposures(void (*on_expose)());

// Window thread. A round trip to the display each. The window manager is told that the window has
// this size and no other, and to end a maximised state it put the window in; or, for full screen, that
// the window may have any size.
void fix_window_size(std::int32_t width, std::int32_t height);
void free_window_size();

// Where the program window's client area lies on its screen, and the screen's size.
struct ProgramWindowPlace {
  std::int32_t x = 0, y = 0;
  std::int32_t screen_width = 0, screen_height = 0;
};

// Window thread. One round trip to the display.
ProgramWindowPlace read_window_place();

// Window thread. A few round trips to the display. Asks for the client area's top-left corner at
// (x, y) on the screen: through the window manager where one runs and takes the request, else with a
// plain move.
void move_window(std::int32_t x, std::int32_t y);

// Window thread. Two round trips to the display (before the window opens, on a connection opened and
// closed for it). Whether a window manager runs: the root window's _NET_SUPPORTING_WM_CHECK names a
// window that exists and names itself back. What a manager that has gone left on the root does not
// count.
bool window_manager_present();

// Window thread. A few round trips to the display (before the window opens, on a connection of its
// own). The screen's size and its monitors as RandR lists them, which may list a monitor beyond the
// screen, or none. None when the display cannot be opened.
std::optional<ScreenLayout> read_screen_layout();

// Window thread, likewise. The window manager's work area on its current desktop (_NET_WORKAREA),
// where the windows it places go; none without a manager or where it gives none.
std::optional<ScreenArea> read_work_area();

// Window thread. A few round trips to the display. Full screen on the monitor `monitor`, number
// `monitor_index` of `monitor_count` in RandR's list: through the window manager
// (_NET_WM_STATE_FULLSCREEN) where one runs and supports it, moved onto the monitor first, and asked
// for that monitor (_NET_WM_FULLSCREEN_MONITORS) where it takes that; without one the window itself covers the monitor,
// above the others, with that state written on it for a manager that starts later. Without a manager, the same call
// fits the window to the monitor again. True where the manager was asked, which gives the window its size back when
// full screen ends. Leaving takes the state off; the window's size and place are given back by the caller where no
// manager does.
// refill: the screen has changed, and the manager is told the monitor again whatever their count.
// again: the manager's full screen has been found to lie elsewhere after that (an output it filled has
// gone): the state is taken off first, so that the window can be moved, and asked for again.
enum class FullScreenAsk { first, refill, again };
bool enter_full_screen(const ScreenArea& monitor, std::size_t monitor_index, std::size_t monitor_count,
                       FullScreenAsk ask = FullScreenAsk::first);
void leave_full_screen();

// What has changed on the display since the window thread last asked.
struct DisplayChanges {
  bool screen = false;        // RandR: the screen's size, an output or a CRTC (not monitors set by hand)
  bool manager = false;       // a window manager came or went, or changed what it supports
  bool work_area = false;     // the manager's work area, or its current desktop
  bool window_state = false;  // the program window's _NET_WM_STATE
};

// Window thread, once the window is adopted. A few round trips to the display. Opens a connection of
// its own that hears of those changes as they happen; without it (the display refused it) they are
// all still there to be read, only not heard of.
void watch_display_changes();

// Window thread. Does not block: what the changes' connection has heard since the last call.
DisplayChanges take_display_changes();

// Window thread, once the window is adopted. One round trip to the display: returns once the display
// has answered, which a display that hangs never does.
void wait_for_display_answer();

// Window thread. Two round trips to the display. While `awake`, the screen saver and the display's
// power saving stay off, where the display has the means; otherwise they are as the user set them.
void keep_display_awake(bool awake);

// Window thread, once the window is adopted. Does not block. Watches the window's key and focus
// events for the keys the toolkit does not report.
void watch_window_keys();

// --- keys the toolkit does not report ----------------------------------------------------------------

// The modifiers as a key event found them. shift_known is false where the platform cannot tell Shift
// from Caps Lock.
struct ModifierState {
  bool shift = false, ctrl = false, alt = false;
  bool shift_known = true;
};

// Window thread. Does not block: passes on, in the order they came, the presses and releases of Pause,
// Break and Shift+Tab that have arrived, each after the modifiers as its event found them.
void deliver_watched_keys(void (*on_key)(KeyCode code, bool press), void (*on_modifiers)(const ModifierState& state));

// --- key and lock state ------------------------------------------------------------------------------

struct ModifierKeys {
  bool left_shift = false, right_shift = false;
  bool left_ctrl = false, right_ctrl = false;
  bool left_alt = false, right_alt = false;
};

struct LockStates {
  bool scroll_lock_on = false, caps_lock_on = false, num_lock_on = false;
};

// The keys as the platform reports them when the program starts.
struct StartKeys {
  bool scroll_lock_down = false;
  ModifierKeys modifiers;
  LockStates locks;
};

// Window thread, at start-up. Two round trips to the display.
StartKeys read_start_keys();

// Any thread: the frame thread every second frame pass, the window thread at start-up and where a
// key event leaves Shift in doubt. Does not block: takes the lock changes the display has sent.
LockStates read_lock_states();

// --- sleeping until needed (power saving) ----------------------------------------------------------

// At start-up, before the threads. From then on a lock key's change read on any thread, and a press of
// Scroll Lock where the display keeps no state of its own, calls `wakeup`.
void wake_on_lock_changes(const Wakeup& wakeup);

// Frame thread. Blocks until a lock key's change comes from the display, `wakeup` is called, or
// `deadline` passes.
void wait_for_lock_change(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline);

// Window thread, once the window is adopted. Sends what the toolkit's connection holds, then blocks
// until it, the keys' own connection or the changes' has an event, `wakeup` is called, or `deadline` passes; at once
// where an event has been read in already.
void wait_for_window_work(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline);

// --- message boxes -----------------------------------------------------------------------------------

// Any thread. Blocks that thread until the box is answered: a modal box on a display connection of its
// own with the title, the text's lines, and Yes and No or OK, by mouse or keyboard (Y, N, Enter for the
// focused button, Escape for No). It is kept above other windows and, when owned, stays with the
// program window. Without a display it writes the box to the error output and answers not_shown.
BoxAnswer show_display_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner);

// The property of a box's window that carries its text, for assistive tools and tests.
inline constexpr const char* message_text_property = "MESSAGE_BOX_TEXT";
