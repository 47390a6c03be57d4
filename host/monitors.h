#pragma once
// The monitors of the screen and the decisions about them: which one a --monitor choice names, which
// one the window is on, the scale that fits one, and what the window does when the screen changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Presentation;

// A point of the screen, in screen pixels.
struct ScreenPoint {
  std::int32_t x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A rectangle of the screen, in screen pixels.
struct ScreenArea {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// A monitor as RandR lists it: its name and the rectangle of the screen it shows.
struct Monitor {
  std::string name;
  ScreenArea area;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// The screen's size and its monitors, in RandR's order (as xrandr --listmonitors numbers them from 0).
struct ScreenLayout {
  std::int32_t width = 0, height = 0;
  std::vector<Monitor> monitors;
  bool operator==(const ScreenLayout&) const = default;
};

// The monitor `choice` names: a monitor's name, or else its number from 1 in the list. None when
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
// the window's centre.
std::size_t full_screen_monitor(const std::vector<Monitor>& monitors, const std::optional<std::string>& chosen,
                                std::int32_t centre_x, std::int32_t centre_y);

// The monitor a full-screen window fills again after the screen changed: the one of that name, or
// the first if it has gone.
std::size_t refilled_monitor(const std::vector<Monitor>& monitors, const std::string& filled);

// What the window does when the screen has changed and no window manager is there to do it.
struct ScreenChangeSteps {
  std::optional<std::size_t> refill;      // full screen: fill this monitor again
  std::optional<std::int32_t> new_scale;  // in the window: take this scale, which asks for its size
  bool say_scale = false;                 // ... smaller than --scale asked for: say so, as at start
  bool bring_on_screen = false;           // in the window, at its scale: brought wholly onto the screen
};

// In full screen, the monitor it filled, by name, or the first where that has gone. In the window, the
// scale that still fits: the largest up to --scale's (`asked_scale`) on the screen, or with
// `scale_auto` the largest for the monitor that holds the window's centre; where it keeps its scale it
// is only brought onto the screen, since its reshape does that otherwise.
ScreenChangeSteps plan_screen_change(const Presentation& presentation, const ScreenLayout& layout,
                                     ScreenPoint window_centre, bool scale_auto, std::int32_t asked_scale);
