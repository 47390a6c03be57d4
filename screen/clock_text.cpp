#include "screen/clock_text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

std::atomic<WallClock> wall_clock{&read_system_clock};

// In the clock's own format, made once: where that format is worked in integers, a conversion costs.
const Extended nanoseconds_per_second = 1e9;

// Written once before the program thread starts, which orders it before every read.
struct RehearsalClock {
  std::int64_t start_seconds = 0;
  std::chrono::steady_clock::time_point origin;
  Extended speed = 1;
  std::int64_t first_seconds = std::numeric_limits<std::int64_t>::min();
  std::int64_t last_seconds = 0;
  // Anchored to the wall clock: `start_seconds` is its reading at `from_seconds` of the system clock,
  // and it is read from the system clock, so that boards on machines whose clocks agree agree too.
  bool anchored = false;
  std::int64_t from_seconds = 0;
};
RehearsalClock rehearsal;

// Each thread remembers its last reading of the clock chosen last: a cycle reads it nine times,
// nearly always within one of its seconds.
std::atomic<std::uint64_t> rehearsal_choice{0};
thread_local std::uint64_t known_choice = 0;
thread_local KnownSecond known_second;

std::int64_t steady_rehearsal_seconds(std::int64_t elapsed) {
  const std::uint64_t choice = rehearsal_choice.load(std::memory_order_relaxed);
  if (known_choice != choice) {
    known_choice = choice;
    known_second = KnownSecond{};
  }
  return rehearsal_seconds_remembered(known_second, rehearsal.start_seconds, elapsed, rehearsal.speed);
}

std::int64_t read_rehearsal_clock() {
  std::int64_t seconds = 0;
  if (rehearsal.anchored) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    seconds = anchored_seconds(rehearsal.start_seconds, rehearsal.from_seconds, static_cast<std::int64_t>(now.tv_sec),
                               now.tv_nsec, rehearsal.speed);
  } else {
    const auto elapsed = std::chrono::steady_clock::now() - rehearsal.origin;
    seconds = steady_rehearsal_seconds(std::chrono::nanoseconds(elapsed).count());
  }
  return std::clamp(seconds, rehearsal.first_seconds, rehearsal.last_seconds);
}

// How far the rehearsal clock is through its second, as a fraction; false where it holds at either end.
bool rehearsal_fraction(Extended& fraction) {
  Extended counted = 0;
  if (rehearsal.anchored) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    counted = (static_cast<Extended>(now.tv_sec - rehearsal.from_seconds) +
               static_cast<Extended>(now.tv_nsec) / nanoseconds_per_second) *
              rehearsal.speed;
  } else {
    const auto elapsed = std::chrono::steady_clock::now() - rehearsal.origin;
    counted =
        static_cast<Extended>(std::chrono::nanoseconds(elapsed).count()) * rehearsal.speed / nanoseconds_per_second;
  }
  const Extended whole = extended_floor(counted);
  const Extended second = static_cast<Extended>(rehearsal.start_seconds) + whole;
  if (second >= static_cast<Extended>(rehearsal.last_seconds) ||
      second < static_cast<Extended>(rehearsal.first_seconds))
    return false;
  fraction = counted - whole;
  return true;
}

// Local broken-down time of the clock, or false after raising error 5. The wall clock says -1 when it
// cannot be read; on the rehearsal clock -1 is the second before the epoch like any other. A year
// outside the four digits of the date text cannot be shown either.
bool read_local_time(HostFlags& flags, std::tm& local) {
  const WallClock clock = wall_clock.load();
  const std::int64_t now = clock();
  const std::time_t seconds = static_cast<std::time_t>(now);
  if ((now == -1 && clock != &read_rehearsal_clock) || localtime_r(&seconds, &local) == nullptr ||
      local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999) {
    raise_error(flags, error_illegal_function_call);
    return false;
  }
  return true;
}

char digit(int value) { return static_cast<char>('0' + value); }

}  // namespace

std::int64_t read_system_clock() { return static_cast<std::int64_t>(std::time(nullptr)); }

void set_wall_clock(WallClock clock) { wall_clock.store(clock != nullptr ? clock : &read_system_clock); }

std::int64_t rehearsal_seconds(std::int64_t start_seconds, std::int64_t elapsed_ns, Extended speed) {
  return start_seconds +
         static_cast<std::int64_t>(extended_floor(static_cast<Extended>(elapsed_ns) * speed / nanoseconds_per_second));
}

std::int64_t rehearsal_seconds_remembered(KnownSecond& known, std::int64_t start_seconds, std::int64_t elapsed_ns,
                                          Extended speed) {
  if (elapsed_ns >= known.elapsed_from && elapsed_ns <= known.elapsed_to) return known.seconds;
  const std::int64_t seconds = rehearsal_seconds(start_seconds, elapsed_ns, speed);
  known = KnownSecond{elapsed_ns, elapsed_ns, seconds};
  // A little before the next second by the same arithmetic, kept where it still gives this one.
  const Extended next = static_cast<Extended>(seconds - start_seconds + 1) * nanoseconds_per_second / speed;
  if (next < Extended{9.2e18}) {
    const auto later = static_cast<std::int64_t>(next) - 1000;
    if (later > elapsed_ns && rehearsal_seconds(start_seconds, later, speed) == seconds) known.elapsed_to = later;
  }
  return seconds;
}

std::int64_t anchored_seconds(std::int64_t at_seconds, std::int64_t from_seconds, std::int64_t now_seconds,
                              std::int64_t now_ns, Extended speed) {
  // In seconds: nanoseconds since the epoch of year 9999 would not fit in 64 bits.
  const Extended elapsed =
      static_cast<Extended>(now_seconds - from_seconds) + static_cast<Extended>(now_ns) / nanoseconds_per_second;
  return at_seconds + static_cast<std::int64_t>(extended_floor(elapsed * speed));
}

void use_rehearsal_clock(std::int64_t start_seconds, Extended speed, std::int64_t last_seconds) {
  rehearsal_choice.fetch_add(1);
  rehearsal = RehearsalClock{};
  rehearsal.start_seconds = start_seconds;
  rehearsal.origin = std::chrono::steady_clock::now();
  rehearsal.speed = speed;
  rehearsal.last_seconds = last_seconds;
  set_wall_clock(&read_rehearsal_clock);
}

void use_anchored_clock(std::int64_t at_seconds, std::int64_t from_seconds, Extended speed, std::int64_t first_seconds,
                        std::int64_t last_seconds) {
  rehearsal = RehearsalClock{};
  rehearsal.start_seconds = at_seconds;
  rehearsal.speed = speed;
  rehearsal.first_seconds = first_seconds;
  rehearsal.last_seconds = last_seconds;
  rehearsal.anchored = true;
  rehearsal.from_seconds = from_seconds;
  set_wall_clock(&read_rehearsal_clock);
}

std::chrono::nanoseconds time_to_next_second(Extended fraction, std::chrono::nanoseconds second_length) {
  const Extended left =
      (1 - std::clamp(fraction, Extended{0}, Extended{1})) * static_cast<Extended>(second_length.count());
  return std::chrono::nanoseconds(static_cast<std::int64_t>(extended_ceil(left)));
}

ClockTick read_clock_tick() {
  const WallClock clock = wall_clock.load();
  ClockTick tick;
  tick.second = clock();
  if (clock == &read_system_clock) {
    // The seconds the board reads may follow the precise clock by a moment: a second already begun
    // there is looked at again shortly.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tick.until_next =
        now.tv_sec > tick.second
            ? std::chrono::nanoseconds(1000000)
            : time_to_next_second(static_cast<Extended>(now.tv_nsec) / nanoseconds_per_second, tick.second_length);
  } else if (clock == &read_rehearsal_clock) {
    tick.second_length =
        std::chrono::nanoseconds(static_cast<std::int64_t>(extended_ceil(nanoseconds_per_second / rehearsal.speed)));
    Extended fraction = 0;
    tick.until_next = rehearsal_fraction(fraction) ? time_to_next_second(fraction, tick.second_length)
                                                   : std::chrono::nanoseconds(1000000000);
  }
  return tick;
}

TextValue date_text(HostFlags& flags) {
  std::tm local{};
  if (!read_local_time(flags, local)) return TextValue();
  const int month = local.tm_mon + 1;
  const int day = local.tm_mday;
  const int year = local.tm_year + 1900;
  const char text[10] = {digit(month / 10),  digit(month % 10),        '-',
                         digit(day / 10),    digit(day % 10),          '-',
                         digit(year / 1000), digit(year % 1000 / 100), digit(year % 100 / 10),
                         digit(year % 10)};
  return TextValue(std::string_view(text, sizeof text));
}

TextValue time_text(HostFlags& flags) {
  std::tm local{};
  if (!read_local_time(flags, local)) return TextValue();
  const char text[8] = {digit(local.tm_hour / 10), digit(local.tm_hour % 10), ':',
                        digit(local.tm_min / 10),  digit(local.tm_min % 10),  ':',
                        digit(local.tm_sec / 10),  digit(local.tm_sec % 10)};
  return TextValue(std::string_view(text, sizeof text));
}
