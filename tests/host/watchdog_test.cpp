// What a service manager's watchdog is told: how often the board looks and says it is alive, and
// which signs of life make it so.

#include "host/watchdog.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(WatchdogTimes, EightLooksAnIntervalSignsFreshForHalfTheWindowRoundFourTimes) {
  struct Case {
    std::chrono::microseconds interval;
    std::chrono::nanoseconds look_every, signs_fresh_for;
    std::chrono::milliseconds window_turn_at_most;
  };
  const Case cases[] = {
      {4s, 500ms, 2s, 1s},
      {30s, 3750ms, 15s, 7500ms},
      // A very short interval: looks and turns no closer than a millisecond apart.
      {std::chrono::microseconds(2), 1ms, std::chrono::nanoseconds(1000), 1ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval.count()) + " us");
    const WatchdogTimes times = watchdog_times(c.interval);
    EXPECT_EQ(times.look_every, c.look_every);
    EXPECT_EQ(times.signs_fresh_for, c.signs_fresh_for);
    EXPECT_EQ(times.window_turn_at_most, c.window_turn_at_most);
  }
}

TEST(ShowsLife, OnlyWhileTheWindowTurnsAndTheProgramGoesOnOrWaitsAsItMay) {
  constexpr std::int64_t now = 100'000'000'000, fresh = 2'000'000'000;  // 2 s fresh
  struct Case {
    const char* name;
    std::int64_t window_turn, program_beat;
    bool program_waiting, alive;
  };
  const Case cases[] = {
      {"both just now", now, now, false, true},
      {"both as old as may be", now - fresh, now - fresh, false, true},
      {"the window a moment too long ago", now - fresh - 1, now, false, false},
      {"the program a moment too long ago", now, now - fresh - 1, false, false},
      {"the program long ago, but waiting as it may", now, 0, true, true},
      {"the window long ago, the program waiting", 0, now, true, false},
      {"neither ever", 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shows_life(LifeSigns{now, c.window_turn, c.program_beat, c.program_waiting}, 2s), c.alive);
  }
}

}  // namespace
