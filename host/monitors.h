#pragma once
// The monitors of the screen and the decisions about them: which one a --monitor choice names, which
// one the window is on, the scale that fits one, and what the window does when the screen changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/presentation.h"
#include "host/screen_layout.h"

// The layout as the board uses it: each monitor cut to the screen, where RandR may still list one that
// a smaller screen left behind, and one wholly outside it gone; where none is left, the whole screen
// as one monitor named "screen".
ScreenLayout cut_to_screen(ScreenLayout layout);

// The monitor `choice` names: a monitor's name, or else its number in the list, from 0 as xrandr
// --listmonitors gives it. None when
// there is no such monitor.
std::optional<std::size_t> find_monitor(const std::vector<Monitor>& monitors, std::string_view choice);

// The line that says which monitors there are, for a choice that names none: each as its number, its
// name and its place, WIDTHxHEIGHT+X+Y.
std::string monitor_list_text(const std::vector<Monitor>& monitors);

// The monitor that holds the point, or else the one nearest to it; 0 for an empty list.
std::size_t monitor_holding(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y);

// The monitor the window opens on: the one chosen, else the one holding the place asked for, else the
// primary one, else the first.
std::size_t opening_monitor(const std::vector<Monitor>& monitors, std::optional<std::size_t> chosen,
                            std::optional<ScreenPoint> asked_place);

// The place of the client area that centres a window of `width` x `height` on `area`.
ScreenPoint centred_on(const ScreenArea& area, std::int32_t width, std::int32_t height);

// The rectangle both areas cover: a monitor within the window manager's work area. Empty when none.
ScreenArea overlap(const ScreenArea& a, const ScreenArea& b);

// The largest whole scale, up to 8, at which the board's largest screen fits `area`; 1 at least.
std::int32_t scale_to_fit(const ScreenArea& area);

// Which monitor full screen fills: the one chosen by name while it is there, else the one that holds
// the centre of the window's client area.
std::size_t full_screen_monitor(const std::vector<Monitor>& monitors, const std::optional<std::string>& chosen,
                                const ScreenArea& window);

// The monitor a full-screen window fills after the display changed: its home, the one --monitor chose
// (`home`, by name or number), while that is there; else the one it filled, by name, while that is
// there; else the first.
std::size_t refilled_monitor(const std::vector<Monitor>& monitors, const std::optional<std::string>& home,
                             const std::string& filled);

// What the window was asked for on the command line, which a change of the display keeps to.
struct WindowChoices {
  std::optional<std::string> home;  // --monitor's choice
  std::int32_t asked_scale = 1;     // --scale's
  bool scale_auto = false;          // --scale auto
};

// The window manager at a look at the display.
enum class ManagerSeen { none, running, gone };  // gone: one ran at the look before

// What the window does when the display has changed.
struct ScreenChangeSteps {
  std::optional<std::size_t> refill;      // full screen: fill this monitor, through the manager or alone
  std::optional<std::int32_t> new_scale;  // in the window: take this scale, which asks for its size
  bool say_scale = false;                 // ... smaller than --scale asked for: say so, as at start
  bool bring_on_screen = false;           // in the window, at its scale: brought wholly onto the screen
};

// In full screen, the monitor refilled_monitor gives is filled (again), with or without a manager: a
// manager that moves nothing when an output goes, or that is told of a monitor by its number, which a
// change renumbers, must be told again, and one that has gone leaves the window to cover it alone;
// but a manager's full screen that already covers that monitor is left as it is (asked again, a
// compositor may give the board the focus back from a report above it). In the window (`window`, its
// client area), without a manager or once it has gone, the scale that still fits: the largest up to
// --scale's on the screen, or with `scale_auto` the largest for the monitor that holds the window's
// centre; where it keeps its scale it is only brought onto the screen, since its reshape does that
// otherwise. A manager places a window itself.
ScreenChangeSteps plan_screen_change(const Presentation& presentation, const ScreenLayout& layout,
                                     const ScreenArea& window, const WindowChoices& choices, ManagerSeen manager);

// A monitor filled again through a window manager, watched until the window covers it: the manager
// handles the same change of the screen in its own time, and may leave a full-screen window where the
// change found it, or at a size of its own.
struct RefillWatch {
  std::string monitor;           // the monitor's name
  std::int64_t look_at_ms = -1;  // -1: nothing watched
  std::int32_t asked_again = 0;
};
inline constexpr std::int32_t refill_asked_again_at_most = 2;

void watch_refill(RefillWatch& watch, const std::string& monitor, std::int64_t now_ms);

// At the watch's moment: none while it is not due, or once the window covers the monitor, the monitor
// has gone or the watch has asked enough (the watch ends then); else the monitor's number, to fill it
// again with the state taken off first, and the watch looks again later.
std::optional<std::size_t> look_at_refill(RefillWatch& watch, const ScreenArea& window,
                                          const std::vector<Monitor>& monitors, std::int64_t now_ms);

// The line for a --scale (`asked`) too large for the screen, at start and when the screen shrinks.
std::string scale_taken_text(WindowSize screen, std::int32_t asked, std::int32_t taken);

// What the window opens with, decided before it opens.
struct WindowStart {
  std::int32_t scale = 1;                 // each board pixel this many window pixels square
  std::optional<ScreenPoint> position;    // where it opens: centred on the monitor chosen; none: anywhere
  std::optional<AskedPlace> asked_place;  // the place it keeps to where no manager places it
  std::vector<std::string> said;          // lines for the error output, each about a choice not kept
};

// The opening monitor is the one chosen, else the one that holds the place -geometry asked for, else
// the primary one, else the first. The scale: --scale auto's largest for that monitor (within the
// manager's work area, where it has one), or --scale's, or the largest below it that fits the screen,
// said. The window opens centred on a monitor chosen, at the board's size, which it then keeps to.
// --full-screen=integer on a monitor smaller than the board keeps the board's aspect instead, said.
WindowStart plan_window_start(const ScreenLayout& layout, const std::optional<ScreenArea>& work_area,
                              const WindowChoices& choices, const std::optional<AskedPlace>& asked_place,
                              std::optional<FullscreenMode> start_mode);
