#pragma once
// The command line: an optional start in full screen, the board's clock set to another moment or
// speed, power saving, the window's scale, help and version, and the window toolkit's own X options,
// which the toolkit takes for itself.

#include <cstdint>
#include <optional>
#include <string>

#include "core/extended.h"
#include "host/presentation.h"

// A local date and time of day, as --at gives it: a valid date from year 1 to 9999, 00:00:00 to 23:59:59.
struct LocalMoment {
  struct Date {
    int year, month, day;
    bool operator==(const Date&) const = default;
  };
  std::optional<Date> date;  // none: today's
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalMoment&) const = default;
};

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  std::optional<FullScreenStep> full_screen;  // the Alt+Enter step to start in; none: the window
  std::optional<std::string> display;         // -display's value: every connection of the program goes there
  std::optional<AskedPlace> geometry;         // the place -geometry asks for; none: the window system's
  std::string error;                          // usage_error: what was wrong, in one line
  std::optional<LocalMoment> at;              // the moment the board's clock starts at; none: the present
  std::optional<LocalMoment> from;            // the wall-clock moment at which the board's clock reads `at`
  std::optional<Extended> speed;              // how many times as fast as real time the clock runs
  bool power_save = false;                    // every thread sleeps until it is needed
  std::int32_t scale = 1;                     // each board pixel this many window pixels square
  bool scale_auto = false;                    // ... the largest scale whose window fits the monitor
  std::optional<std::string> monitor;         // the monitor to open on: its name, or its number from 1
};

// Reads the arguments after the program's name. The toolkit's options (-display NAME, -geometry
// WxH+X+Y, -iconic, -direct, -indirect, -gldebug, -sync) are the toolkit's, but a missing or malformed
// value of -display or -geometry is a usage error, and the place -geometry asks for is kept. The
// board's options with a value take it as the next argument or after "=": --at (its date and time of
// day may also be two arguments), --from (likewise; only with --at), --speed, --scale and --monitor.
CommandLine parse_command_line(int argc, const char* const* argv);

// Seconds since the epoch of `moment` in the local time zone (TZ), its date today's where it gives
// none; `now` is the present moment. None when the local time cannot be converted.
std::optional<std::int64_t> local_seconds(const LocalMoment& moment, std::int64_t now);

// The first second the board's own clock shows, 0001-01-01 00:00:00 in the local zone, where a --from
// in the future has it go back so far.
std::int64_t first_board_second(std::int64_t now);

// The last second the board's own clock shows, 9999-12-31 23:59:59 in the local zone: the four digits
// of its date's year go no further, so the clock holds there.
std::int64_t last_board_second(std::int64_t now);

// Whether the command line asks for a clock other than the wall clock.
inline bool wants_rehearsal_clock(const CommandLine& line) { return line.at || line.speed; }

// What --help prints, and the usage that follows an error.
std::string usage_text();

// What --version prints.
std::string version_text();
