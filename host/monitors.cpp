/*
 * Turns lists of monitors, window areas and command-line choices into decisions, and makes no
 * display calls itself: callers get back indexes, points, scales and steps to carry out. The start
 * path picks an opening monitor, then a scale, then a position; the change path compares the
 * current presentation with the new layout. Both rest on the same small geometry helpers. Monitors
 * are passed around as indexes into one list, so an index is good only for the list it came from,
 * while names are what is kept across a change. The refill watch is the only state changed here,
 * and its caller owns it.
 */
#include "host/monitors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "host/timings.h"

ScreenLayout cut_to_screen(ScreenLayout layout) {
  const ScreenArea screen{0, 0, layout.width, layout.height};
  std::vector<Monitor> kept;
  for (Monitor& monitor : layout.monitors) {
    // A monitor wholly outside comes back as an empty area, so testing the width alone is enough
    // to drop it.
    monitor.area = overlap(monitor.area, screen);
    if (monitor.area.width > 0) kept.push_back(std::move(monitor));
  }
  // Keeps the list from ever being empty, which plan_window_start relies on when it indexes the
  // opening monitor.
  if (kept.empty()) kept.push_back(Monitor{"screen", screen, true});
  layout.monitors = std::move(kept);
  return layout;
}

std::optional<std::size_t> find_monitor(const std::vector<Monitor>& monitors, std::string_view choice) {
  // Names are tried before numbers, so a monitor named "1" wins over the one at index 1.
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].name == choice) return i;
  // At most four characters and no leading zero: "0" and "10" pass, "01" does not. The number
  // therefore stays at 9999 or below and cannot overflow.
  if (choice.empty() || choice.size() > 4 || (choice.front() == '0' && choice.size() > 1)) return std::nullopt;
  std::size_t number = 0;
  for (const char c : choice) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number >= monitors.size()) return std::nullopt;
  return number;
}

std::string monitor_list_text(const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return "the display lists no monitors";
  std::string text = "the monitors are";
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const ScreenArea& a = monitors[i].area;
    text += (i == 0 ? " " : ", ") + std::to_string(i) + " \"" + monitors[i].name + "\" " + std::to_string(a.width) +
            "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" + std::to_string(a.y);
  }
  return text;
}

namespace {

// The right and bottom edges are exclusive: an area at x 0 of width 1920 holds 0 to 1919, and x
// 1920 belongs to a neighbour that starts there.
bool holds(const ScreenArea& area, std::int32_t x, std::int32_t y) {
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// How far the point lies outside the area, squared; 0 inside.
std::int64_t distance_squared(const ScreenArea& area, std::int32_t x, std::int32_t y) {
  // Past the right edge the distance counts from the last pixel inside: with x 0 and width 100,
  // the point 105 gives 105 - 99 = 6. The squares are taken in 64 bits because 32 would overflow
  // from 46341 on.
  const std::int64_t dx = x < area.x ? area.x - x : (x >= area.x + area.width ? x - (area.x + area.width - 1) : 0);
  const std::int64_t dy = y < area.y ? area.y - y : (y >= area.y + area.height ? y - (area.y + area.height - 1) : 0);
  return dx * dx + dy * dy;
}

}  // namespace

std::size_t monitor_holding(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y) {
  std::size_t best = 0;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // Where monitors overlap, as mirrored ones do, the first in the list wins; the strict
    // comparison below settles equal distances the same way.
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
  // A chosen index beyond the list is passed over and the next rule decides.
  if (chosen && *chosen < monitors.size()) return *chosen;
  if (asked_place) return monitor_holding(monitors, asked_place->x, asked_place->y);
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].primary) return i;
  return 0;
}

ScreenPoint centred_on(const ScreenArea& area, std::int32_t width, std::int32_t height) {
  // A window larger than the area gets a place before the area's corner: width 1000 on an 800 wide
  // area at x 0 gives -100.
  return ScreenPoint{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2};
}

ScreenArea overlap(const ScreenArea& a, const ScreenArea& b) {
  const std::int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const std::int32_t right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  // Areas that only touch do not overlap: one ending at 1920 and one starting there give left and
  // right both 1920.
  if (right <= left || bottom <= top) return ScreenArea{};
  return ScreenArea{left, top, right - left, bottom - top};
}

std::int32_t scale_to_fit(const ScreenArea& area) {
  constexpr std::int32_t largest_scale = 8;
  const std::int32_t scale =
      std::min({area.width / largest_frame_size.width, area.height / largest_frame_size.height, largest_scale});
  // An area smaller than the board divides to 0, which is raised to 1, so the window may then be
  // larger than the area.
  return std::max(1, scale);
}

std::size_t full_screen_monitor(const std::vector<Monitor>& monitors, const std::optional<std::string>& chosen,
                                const ScreenArea& window) {
  // A choice that names no monitor in the current list falls through to the window's centre.
  if (chosen)
    if (const std::optional<std::size_t> found = find_monitor(monitors, *chosen)) return *found;
  return monitor_holding(monitors, window.x + window.width / 2, window.y + window.height / 2);
}

std::size_t refilled_monitor(const std::vector<Monitor>& monitors, const std::optional<std::string>& home,
                             const std::string& filled) {
  if (home)
    if (const std::optional<std::size_t> found = find_monitor(monitors, *home)) return *found;
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].name == filled) return i;
  return 0;
}

ScreenChangeSteps plan_screen_change(const Presentation& presentation, const ScreenLayout& layout,
                                     const ScreenArea& window, const WindowChoices& choices, ManagerSeen manager) {
  ScreenChangeSteps steps;
  if (presentation.fullscreen_mode != FullscreenMode::windowed) {
    const std::size_t refill = refilled_monitor(layout.monitors, choices.home, presentation.full_screen_monitor);
    // The manager's full screen is left alone only if the monitor to fill is still the one filled
    // before and its area equals the window exactly. The index check covers an empty list, for
    // which refilled_monitor still gives 0.
    const bool held =
        manager == ManagerSeen::running && presentation.full_screen_by_manager && refill < layout.monitors.size() &&
        layout.monitors[refill].name == presentation.full_screen_monitor && layout.monitors[refill].area == window;
    if (!held) steps.refill = refill;
    return steps;
  }
  const ScreenPoint window_centre{window.x + window.width / 2, window.y + window.height / 2};
  if (manager == ManagerSeen::running) return steps;
  // Worked out from the scale asked for, not the present one, so a window that shrank can grow
  // back. Asked for 3 on a screen that now fits 2, it takes 2 and says so; when the screen fits 3
  // again it takes 3 silently.
  const std::int32_t scale =
      choices.scale_auto
          ? scale_to_fit(layout.monitors.empty()
                             ? ScreenArea{0, 0, layout.width, layout.height}
                             : layout.monitors[monitor_holding(layout.monitors, window_centre.x, window_centre.y)].area)
          : fit_window_scale(choices.asked_scale, WindowSize{layout.width, layout.height});
  if (scale != presentation.window_scale) {
    steps.new_scale = scale;
    steps.say_scale = !choices.scale_auto && scale < choices.asked_scale;
  } else {
    steps.bring_on_screen = true;
  }
  return steps;
}

namespace {

std::string size_text(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::string scale_taken_text(WindowSize screen, std::int32_t asked, std::int32_t taken) {
  return "the screen of " + size_text(screen.width, screen.height) + " is too small for --scale " +
         std::to_string(asked) + "; the window takes scale " + std::to_string(taken);
}

WindowStart plan_window_start(const ScreenLayout& layout, const std::optional<ScreenArea>& work_area,
                              const WindowChoices& choices, const std::optional<AskedPlace>& asked_place,
                              std::optional<FullscreenMode> start_mode) {
  WindowStart start;
  start.asked_place = asked_place;
  const std::optional<std::size_t> chosen = choices.home ? find_monitor(layout.monitors, *choices.home) : std::nullopt;
  std::optional<ScreenPoint> asked_point;
  // A place counted from the right or bottom does not help pick the monitor: it is no plain point,
  // and the window's size is unknown until the scale is settled below.
  if (asked_place && !asked_place->from_right && !asked_place->from_bottom)
    asked_point = ScreenPoint{asked_place->x, asked_place->y};
  const Monitor& opening = layout.monitors[opening_monitor(layout.monitors, chosen, asked_point)];
  const WindowSize board = largest_frame_size;
  if (choices.scale_auto) {
    // Under a manager, the monitor less its panels: its work area, where the manager places windows.
    ScreenArea room = opening.area;
    // A work area that misses the opening monitor is ignored. One that starts 30 pixels down a
    // 1920 x 1080 monitor leaves a room of 1920 x 1050.
    if (work_area && overlap(room, *work_area).width > 0) room = overlap(room, *work_area);
    start.scale = scale_to_fit(room);
    if (room.width < board.width || room.height < board.height)
      start.said.push_back("--scale auto: the room of " + size_text(room.width, room.height) + " on monitor \"" +
                           opening.name + "\" is smaller than the board's " + size_text(board.width, board.height) +
                           "; the window takes scale 1");
  } else {
    start.scale = fit_window_scale(choices.asked_scale, WindowSize{layout.width, layout.height});
    if (start.scale != choices.asked_scale)
      start.said.push_back(scale_taken_text(WindowSize{layout.width, layout.height}, choices.asked_scale, start.scale));
  }
  if (chosen) {
    // Centred on the whole monitor, not on the work area used for the scale. A place asked for
    // explicitly stays in asked_place; otherwise the centred one is recorded there.
    start.position = centred_on(opening.area, board.width * start.scale, board.height * start.scale);
    if (!start.asked_place) start.asked_place = AskedPlace{start.position->x, start.position->y, false, false};
  }
  if (start_mode == FullscreenMode::integer && (opening.area.width < board.width || opening.area.height < board.height))
    start.said.push_back("--full-screen=integer: monitor \"" + opening.name + "\" of " +
                         size_text(opening.area.width, opening.area.height) + " is smaller than the board's " +
                         size_text(board.width, board.height) + "; full screen keeps the board's aspect instead");
  return start;
}

void watch_refill(RefillWatch& watch, const std::string& monitor, std::int64_t now_ms) {
  // Replaces any earlier watch and starts its count again from 0.
  watch = RefillWatch{monitor, now_ms + timings::in_ms(timings::refill_look_after), 0};
}

std::optional<std::size_t> look_at_refill(RefillWatch& watch, const ScreenArea& window,
                                          const std::vector<Monitor>& monitors, std::int64_t now_ms) {
  if (watch.look_at_ms < 0 || now_ms < watch.look_at_ms) return std::nullopt;
  // Looked up by name at each look, since a change may have renumbered the monitors since the
  // watch began.
  const auto found = std::find_if(monitors.begin(), monitors.end(),
                                  [&watch](const Monitor& monitor) { return monitor.name == watch.monitor; });
  // With a limit of 2, a window that never covers its monitor gets an index at the first two due
  // looks, and the third ends the watch.
  if (found == monitors.end() || found->area == window || watch.asked_again >= refill_asked_again_at_most) {
    watch.look_at_ms = -1;
    return std::nullopt;
  }
  ++watch.asked_again;
  watch.look_at_ms = now_ms + timings::in_ms(timings::refill_look_after);
  return static_cast<std::size_t>(found - monitors.begin());
}
