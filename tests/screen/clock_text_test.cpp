#include "screen/clock_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>

namespace {

std::atomic<std::int64_t> fake_now{0};
std::int64_t fake_clock() { return fake_now.load(); }

// Runs each case under a fixed time zone with the test's clock, and puts both back afterwards.
class ClockTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    saved_zone = zone ? zone : "";
    had_zone = zone != nullptr;
    use_zone("UTC0");
    set_wall_clock(&fake_clock);
  }
  void TearDown() override {
    set_wall_clock(nullptr);
    if (had_zone) {
      setenv("TZ", saved_zone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  HostFlags flags;
  std::string saved_zone;
  bool had_zone = false;
};

constexpr std::int64_t year_2000 = 946684800;  // 2000-01-01 00:00:00 UTC
constexpr std::int64_t day = 86400;

TEST_F(ClockTexts, FixedWidthFieldsWithLeadingZeros) {
  const struct {
    std::int64_t at;
    const char* date;
    const char* time;
  } cases[] = {
      {year_2000, "01-01-2000", "00:00:00"},
      {year_2000 - 1, "12-31-1999", "23:59:59"},
      {year_2000 + 63 * day + 21 * 3600 + 5 * 60 + 3, "03-04-2000", "21:05:03"},
      {year_2000 + 63 * day + 9 * 3600 + 7 * 60 + 5, "03-04-2000", "09:07:05"},
      {978307199, "12-31-2000", "23:59:59"},
      {978307200, "01-01-2001", "00:00:00"},
      {year_2000 + 330 * day + 22 * 3600 + 30 * 60, "11-26-2000", "22:30:00"},
  };
  for (const auto& c : cases) {
    fake_now = c.at;
    EXPECT_EQ(date_text(flags).bytes, c.date) << c.at;
    EXPECT_EQ(time_text(flags).bytes, c.time) << c.at;
  }
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

TEST_F(ClockTexts, FieldsReadBackAsNumbers) {
  fake_now = year_2000 + 9 * 3600 + 7 * 60 + 5;
  const TextValue now = time_text(flags);
  EXPECT_EQ(text_to_number(mid_text(now, 1, 2)), 9);
  EXPECT_EQ(text_to_number(mid_text(now, 4, 2)), 7);
  EXPECT_EQ(text_to_number(mid_text(now, 7, 2)), 5);
}

TEST_F(ClockTexts, FollowLocalTimeAndDaylightSaving) {
  use_zone("EET-2EEST,M3.5.0/3,M10.5.0/4");
  fake_now = 978307199;  // 23:59:59 UTC on the last day of 2000
  EXPECT_EQ(date_text(flags).bytes, "01-01-2001");
  EXPECT_EQ(time_text(flags).bytes, "01:59:59");
  fake_now = year_2000 + 182 * day + 12 * 3600;  // noon UTC on 1 July, summer time
  EXPECT_EQ(date_text(flags).bytes, "07-01-2000");
  EXPECT_EQ(time_text(flags).bytes, "15:00:00");
}

TEST_F(ClockTexts, UnreadableClockGivesTheEmptyTextAndErrorFive) {
  for (std::int64_t broken : {std::int64_t{-1}, std::numeric_limits<std::int64_t>::max()}) {
    HostFlags flags;
    fake_now = broken;
    EXPECT_EQ(time_text(flags).bytes, "");
    EXPECT_EQ(flags.pending_error.load(), 5u);
    HostFlags other;
    EXPECT_EQ(date_text(other).bytes, "");
    EXPECT_EQ(other.pending_error.load(), 5u);
  }
}

// Every digit of every field, as strftime writes it: each day of a leap year and of a common one, each
// second of a day, and the year of each of the years 0 to 9999.
TEST_F(ClockTexts, EveryFieldReadsAsStrftimeWritesIt) {
  const auto written = [](std::int64_t at, const char* format) {
    const std::time_t seconds = static_cast<std::time_t>(at);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, format, &utc));
  };
  for (std::int64_t at = year_2000 + 12 * 3600; at < year_2000 + 731 * day; at += day) {
    fake_now = at;
    ASSERT_EQ(date_text(flags).bytes, written(at, "%m-%d-%Y"));
  }
  for (std::int64_t at = year_2000; at < year_2000 + day; ++at) {
    fake_now = at;
    ASSERT_EQ(time_text(flags).bytes, written(at, "%H:%M:%S"));
  }
  constexpr std::int64_t year_0 = -62167219200;  // 0000-01-01 00:00:00 UTC
  for (int year = 0; year <= 9999; ++year) {
    fake_now = year_0 + static_cast<std::int64_t>((year + 0.5) * 365.2425 * day);  // the year's middle
    const std::string shown = date_text(flags).bytes;
    ASSERT_EQ(shown.size(), 10u) << year;
    EXPECT_EQ(std::stoi(shown.substr(6)), year) << shown;
  }
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

TEST_F(ClockTexts, SystemClockIsTheDefault) {
  set_wall_clock(nullptr);
  const std::int64_t before = std::time(nullptr);
  const std::int64_t read = read_system_clock();
  EXPECT_GE(read, before);
  EXPECT_LE(read, before + 2);
  EXPECT_EQ(time_text(flags).length(), 8);
  EXPECT_EQ(date_text(flags).length(), 10);
}

// The rehearsal clock: whole seconds from its start, so many times as fast as the steady clock.
TEST(RehearsalClock, CountsWholeSecondsFromItsStartAtItsSpeed) {
  struct Case {
    std::int64_t elapsed_ns;
    Extended speed;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {0, 1, 0},
      {999'999'999, 1, 0},
      {1'000'000'000, 1, 1},
      {1'000'000'000, 600, 600},
      {1'500'000, 600, 0},  // 0.9 s
      {1'700'000, 600, 1},  // 1.02 s
      {9'900'000'000, Extended(0.1L), 0},
      {25'000'000'000, Extended(0.1L), 2},
      {24 * 3600 * 1'000'000'000LL, 3600, 24 * 3600 * 3600LL},  // a day at the fastest: no overflow
      // 0.7 read in 64 bits is a little above 0.7, so that 90 s make 63 whole seconds; in the 113 bits
      // of another processor's long double it is a little below, and they would make 62.
      {90'000'000'000, extended_from_decimal("0.7"), 63},
      {380'000'000'000, extended_from_decimal("0.7"), 266},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rehearsal_seconds(1000, c.elapsed_ns, c.speed), 1000 + c.seconds) << c.elapsed_ns << " ns x " << c.speed;
}

// Chosen, it is what the clock texts read, in the local zone, whatever the wall clock says.
// A remembered reading is the reading itself, at every speed and on both sides of each second's turn.
TEST(RehearsalClock, ARememberedReadingIsTheArithmeticsOwn) {
  for (const Extended speed : {Extended(0.1L), Extended(1.0L), Extended(3.0L), Extended(60.0L), Extended(3600.0L)}) {
    SCOPED_TRACE(static_cast<double>(speed));
    KnownSecond known;
    std::int64_t elapsed = 0;
    std::uint64_t step = 88172645463325252ull;
    for (int read = 0; read < 200000; ++read) {
      step ^= step << 13, step ^= step >> 7, step ^= step << 17;  // steps of 0 to 65 ms
      elapsed += static_cast<std::int64_t>(step % 65'000'000);
      // And now and then one at the very turn of a second, as the arithmetic puts it.
      if (read % 97 == 0) {
        const std::int64_t turn = static_cast<std::int64_t>(
            static_cast<Extended>(rehearsal_seconds(0, elapsed, speed) + 1) * Extended(1e9L) / speed);
        for (std::int64_t near = turn - 2; near <= turn + 2; ++near)
          if (near >= elapsed) {
            elapsed = near;
            ASSERT_EQ(rehearsal_seconds_remembered(known, 975'276'000, elapsed, speed),
                      rehearsal_seconds(975'276'000, elapsed, speed));
          }
      }
      ASSERT_EQ(rehearsal_seconds_remembered(known, 975'276'000, elapsed, speed),
                rehearsal_seconds(975'276'000, elapsed, speed))
          << "at " << elapsed << " ns";
    }
  }
  // A reading is remembered until just before the next second.
  KnownSecond known;
  EXPECT_EQ(rehearsal_seconds_remembered(known, 5000, 1000, 1), 5000);
  EXPECT_EQ(known.elapsed_from, 1000);
  EXPECT_GT(known.elapsed_to, 999'990'000);
  EXPECT_LT(known.elapsed_to, 1'000'000'000);
}

TEST_F(ClockTexts, TheRehearsalClockIsWhatTheTextsReadAndTheWallClockDoesNotMoveIt) {
  use_zone("EET-2EEST,M3.5.0/3,M10.5.0/4");
  const std::int64_t night = year_2000 + 330 * day + 20 * 3600 + 30 * 60;  // 2000-11-26 20:30 UTC
  use_rehearsal_clock(night, Extended(0.001L), night + day);               // a second of it lasts 1000 s
  fake_now = year_2000;
  EXPECT_EQ(date_text(flags).bytes, "11-26-2000");
  EXPECT_EQ(time_text(flags).bytes, "22:30:00");
  fake_now = year_2000 + 100 * day;
  EXPECT_EQ(time_text(flags).bytes, "22:30:00");
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

// On the rehearsal clock -1 is a second like any other, and the last second of year 9999 is where it
// holds: no error, and no year of five digits.
TEST_F(ClockTexts, TheRehearsalClockShowsTheSecondBeforeTheEpochAndHoldsAtItsLastSecond) {
  use_rehearsal_clock(-1, Extended(0.001L), 0);
  EXPECT_EQ(date_text(flags).bytes, "12-31-1969");
  EXPECT_EQ(time_text(flags).bytes, "23:59:59");
  EXPECT_EQ(flags.pending_error.load(), 0u);

  constexpr std::int64_t last = 253402300799;  // 9999-12-31 23:59:59 UTC
  use_rehearsal_clock(last - 2, 3600, last);   // a millisecond of it is 3.6 s
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (time_text(flags).bytes != "23:59:59" && std::chrono::steady_clock::now() < deadline) {
  }
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // 18 s of the clock, were it to go on
    EXPECT_EQ(date_text(flags).bytes, "12-31-9999");
    EXPECT_EQ(time_text(flags).bytes, "23:59:59");
  }
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

// The anchored clock: --at's moment at --from's, and on from there at its speed, before it as well.
TEST(AnchoredClock, ReadsAtsMomentAtFromsAndRunsOnAtItsSpeedEitherSide) {
  constexpr std::int64_t last = 253402300799;  // 9999-12-31 23:59:59 UTC
  struct Case {
    std::int64_t from, now, now_ns;
    Extended speed;
    std::int64_t seconds;  // after --at's moment
  };
  const Case cases[] = {
      {5000, 5000, 0, 1, 0},
      {5000, 5000, 999'999'999, 1, 0},
      {5000, 5001, 0, 1, 1},
      {5000, 4999, 500'000'000, 1, -1},  // half a second before --from: the second before --at's
      {5000, 4000, 0, 1, -1000},
      {5000, 5010, 0, 60, 600},
      {5000, 5000, 500'000'000, 600, 300},
      {5000, 5100, 0, Extended(0.1L), 10},
      {0, last, 0, 1, last},  // year 9999 in seconds: no 64-bit overflow of nanoseconds
      {last, 0, 0, 3600, -last * 3600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(anchored_seconds(1'000'000, c.from, c.now, c.now_ns, c.speed), 1'000'000 + c.seconds)
        << c.now << " s " << c.now_ns << " ns from " << c.from << " x " << c.speed;
}

// Chosen, it reads the system clock: an hour after --from it shows an hour after --at, and it holds
// at its first and last seconds.
TEST_F(ClockTexts, TheAnchoredClockFollowsTheSystemClockFromItsMoment) {
  const auto system_now = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t night = year_2000 + 330 * day + 21 * 3600;  // 2000-11-26 21:00 UTC
  use_anchored_clock(night, system_now - 3600, 1, std::numeric_limits<std::int64_t>::min(), night + day);
  EXPECT_EQ(time_text(flags).bytes.substr(0, 7), "22:00:0");  // within seconds of the hour after
  use_anchored_clock(night, system_now + 3600, 1, std::numeric_limits<std::int64_t>::min(), night + day);
  EXPECT_EQ(time_text(flags).bytes.substr(0, 7), "20:00:0");
  use_anchored_clock(night, system_now + 3600, 1, night, night + day);
  EXPECT_EQ(time_text(flags).bytes, "21:00:00") << "held at its first second";
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

// A wall clock past year 9999, or before year 0, cannot be shown in the date's four digits: error 5, as
// a clock that cannot be read.
TEST_F(ClockTexts, AWallClockPastTheYear9999OrBeforeTheYear0GivesErrorFive) {
  for (const std::int64_t at : {253402300800LL, -62167219201LL}) {  // 10000-01-01, and the last second of -1
    SCOPED_TRACE(at);
    HostFlags fresh;
    fake_now = at;
    EXPECT_EQ(date_text(fresh).bytes, "");
    EXPECT_EQ(fresh.pending_error.load(), 5u);
  }
  fake_now = -62167219200;  // 0000-01-01 00:00:00
  EXPECT_EQ(date_text(flags).bytes, "01-01-0000");
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

// The clock's tick as a rest reads it. For the system clock and the anchored one the time until the
// next second is what CLOCK_REALTIME leaves of its own, read on either side.
TEST_F(ClockTexts, AClockTickSaysHowLongUntilTheNextSecond) {
  // time() is the kernel's coarse clock, which may still give the old second for a few milliseconds
  // after CLOCK_REALTIME has turned: readings are taken again until both agree, for up to five seconds.
  const auto realtime_tick_within = [](const char* clock) -> ::testing::AssertionResult {
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < deadline;) {
      timespec before{}, after{};
      clock_gettime(CLOCK_REALTIME, &before);
      const ClockTick tick = read_clock_tick();
      clock_gettime(CLOCK_REALTIME, &after);
      if (before.tv_sec != after.tv_sec || static_cast<std::int64_t>(std::time(nullptr)) != before.tv_sec) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // a second turned meanwhile: look again
        continue;
      }
      if (!tick.until_next) return ::testing::AssertionFailure() << clock << ": no time until the next second";
      const std::int64_t until = tick.until_next->count();
      if (tick.second_length != std::chrono::seconds(1) || until < 1'000'000'000 - after.tv_nsec ||
          until > 1'000'000'000 - before.tv_nsec)
        return ::testing::AssertionFailure() << clock << ": " << until << " ns until the next second, read at "
                                             << before.tv_nsec << " to " << after.tv_nsec << " ns";
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << clock << ": every reading for 5 s crossed a second";
  };
  set_wall_clock(nullptr);
  EXPECT_TRUE(realtime_tick_within("system clock"));
  // Anchored, three seconds after --from, in the clock's first second of all: it runs from there.
  const auto system_now = static_cast<std::int64_t>(std::time(nullptr));
  use_anchored_clock(year_2000, system_now - 3, 1, year_2000 + 3, year_2000 + day);
  EXPECT_TRUE(realtime_tick_within("anchored clock"));

  // A rehearsal clock's seconds last as its speed makes them, some seconds into its run as well.
  use_rehearsal_clock(year_2000, Extended(0.001L), year_2000 + day);
  ClockTick tick = read_clock_tick();
  EXPECT_NEAR(static_cast<double>(tick.second_length.count()), 1e12, 1);
  ASSERT_TRUE(tick.until_next);
  EXPECT_GT(*tick.until_next, std::chrono::seconds(990));
  EXPECT_LE(*tick.until_next, std::chrono::seconds(1000));
  use_rehearsal_clock(year_2000, 1000, year_2000 + day);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (read_clock_tick().second < year_2000 + 3 && std::chrono::steady_clock::now() < deadline) {
  }
  tick = read_clock_tick();
  EXPECT_GE(tick.second, year_2000 + 3);
  EXPECT_NEAR(static_cast<double>(tick.second_length.count()), 1e6, 1);
  ASSERT_TRUE(tick.until_next);
  EXPECT_GT(tick.until_next->count(), 0);
  EXPECT_LE(*tick.until_next, std::chrono::milliseconds(1));

  // Held at its last second, the clock says a second, whatever its speed: from the start, and once it
  // has run there.
  use_rehearsal_clock(year_2000, 2, year_2000);
  tick = read_clock_tick();
  EXPECT_EQ(tick.second, year_2000);
  EXPECT_EQ(tick.until_next, std::chrono::seconds(1));
  use_rehearsal_clock(year_2000 - 3, 1000, year_2000);
  while (read_clock_tick().second < year_2000 &&
         std::chrono::steady_clock::now() < deadline + std::chrono::seconds(10)) {
  }
  tick = read_clock_tick();
  EXPECT_EQ(tick.second, year_2000);
  EXPECT_EQ(tick.until_next, std::chrono::seconds(1));
}

// A thread that read one rehearsal clock reads the next one chosen, not what it remembered of the first.
TEST_F(ClockTexts, AClockChosenAgainIsReadAfresh) {
  use_rehearsal_clock(year_2000, Extended(0.001L), year_2000 + day);
  EXPECT_EQ(read_clock_tick().second, year_2000);
  use_rehearsal_clock(year_2000 + day, Extended(0.001L), year_2000 + 2 * day);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // past the first reading's moment
  EXPECT_EQ(read_clock_tick().second, year_2000 + day);
}

}  // namespace
