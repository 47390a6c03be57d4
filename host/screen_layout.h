#pragma once
// The screen as the display lists it: its size and its monitors, and the points and rectangles of it.

#include <cstdint>
#include <string>
#include <vector>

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

// Whether `inner` lies wholly within `outer`.
inline bool lies_within(const ScreenArea& inner, const ScreenArea& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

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
