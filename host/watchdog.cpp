#include "host/watchdog.h"

#include <algorithm>

WatchdogTimes watchdog_times(std::chrono::microseconds interval) {
  WatchdogTimes times;
  times.look_every = std::max<std::chrono::nanoseconds>(interval / 8, std::chrono::milliseconds(1));
  times.signs_fresh_for = interval / 2;
  times.window_turn_at_most =
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(interval / 4), std::chrono::milliseconds(1));
  return times;
}

bool shows_life(const LifeSigns& signs, std::chrono::nanoseconds fresh_for) {
  const auto fresh = [&](std::int64_t moment) { return signs.now - moment <= fresh_for.count(); };
  return fresh(signs.window_turn) && (signs.program_waiting || fresh(signs.program_beat));
}
