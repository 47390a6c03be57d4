#include "host/monitors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "host/presentation.h"

std::optional<std::size_t> find_monitor(const std::vector<Monitor>& monitors, std::string_view choice) {
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].name == choice) return i;
  if (choice.empty() || choice.size() > 4 || choice.front() == '0') return std::nullopt;
  std::size_t number = 0;
  for (const char c : choice) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number < 1 || number > monitors.size()) return std::nullopt;
  return number - 1;
}

std::string monitor_list_text(const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return "the display lists no monitors";
  std::string text = "the monitors are";
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const ScreenArea& a = monitors[i].area;
    text += (i == 0 ? " " : ", ") + std::to_string(i + 1) + " \"" + monitors[i].name + "\" " + std::to_string(a.width) +
            "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y);
  }
  return text;
}

namespace {

bool holds(const ScreenArea& area, std::int32_t x, std::int32_t y) {
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// How far the point lies outside the area, squared; 0 inside.
std::int64_t distance_squared(const ScreenArea& area, std::int32_t x, std::int32_t y) {
  const std::int64_t dx = x < area.x ? area.x - x : (x >= area.x + area.width ? x - (area.x + area.width - 1) : 0);
  const std::int64_t dy = y < area.y ? area.y - y : (y >= area.y + area.height ? y - (area.y + area.height - 1) : 0);
  return dx * dx + dy * dy;
}

}  // namespace

std::size_t monitor_holding(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y) {
  std::size_t best = 0;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (holds(monitors[i].area, x, y)) return i;
    const std::int64_t distance = distance_squared(monitors[i].area, x, y);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

std::size_t opening_monitor(const std::vector<Monitor>& monitors, std::optional<std::size_t> chosen,
                            std::optional<ScreenPoint> asked_place) {
  if (chosen && *chosen < monitors.size()) return *chosen;
  if (asked_place) return monitor_holding(monitors, asked_place->x, asked_place->y);
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].primary) return i;
  return 0;
}

ScreenPoint centred_on(const ScreenArea& area, std::int32_t width, std::int32_t height) {
  return ScreenPoint{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2};
}

ScreenArea overlap(const ScreenArea& a, const ScreenArea& b) {
  const std::int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const std::int32_t right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return ScreenArea{};
  return ScreenArea{left, top, right - left, bottom - top};
}

std::int32_t scale_to_fit(const ScreenArea& area) {
  constexpr std::int32_t largest_scale = 8;
  const std::int32_t scale =
      std::min({area.width / largest_frame_size.width, area.height / largest_frame_size.height, largest_scale});
  return std::max(1, scale);
}

std::size_t full_screen_monitor(const std::vector<Monitor>& monitors, const std::optional<std::string>& chosen,
                                std::int32_t centre_x, std::int32_t centre_y) {
  if (chosen)
    if (const std::optional<std::size_t> found = find_monitor(monitors, *chosen)) return *found;
  return monitor_holding(monitors, centre_x, centre_y);
}

std::size_t refilled_monitor(const std::vector<Monitor>& monitors, const std::string& filled) {
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].name == filled) return i;
  return 0;
}

ScreenChangeSteps plan_screen_change(const Presentation& presentation, const ScreenLayout& layout,
                                     ScreenPoint window_centre, bool scale_auto, std::int32_t asked_scale) {
  ScreenChangeSteps steps;
  if (presentation.fullscreen_mode != FullscreenMode::windowed) {
    steps.refill = refilled_monitor(layout.monitors, presentation.full_screen_monitor);
    return steps;
  }
  const std::int32_t scale =
      scale_auto
          ? scale_to_fit(layout.monitors.empty()
                             ? ScreenArea{0, 0, layout.width, layout.height}
                             : layout.monitors[monitor_holding(layout.monitors, window_centre.x, window_centre.y)].area)
          : fit_window_scale(asked_scale, WindowSize{layout.width, layout.height});
  if (scale != presentation.window_scale) {
    steps.new_scale = scale;
    steps.say_scale = !scale_auto && scale < asked_scale;
  } else {
    steps.bring_on_screen = true;
  }
  return steps;
}
