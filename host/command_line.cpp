/*
 * Turns the program's arguments into one CommandLine value, and local dates and times into seconds
 * since the epoch. The parser walks the arguments once from left to right and passes values to
 * small readers that give nothing for malformed text; the first error or request for help ends the
 * walk with a fresh result. The readers share strict digit checks, so stray signs, blanks and
 * trailing letters are refused rather than skipped. Moments stay calendar fields until
 * local_seconds converts them by the zone's rules, which the two clock limits at the end rely on
 * as well.
 */
#include "host/command_line.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

struct NamedStep {
  std::string_view name;
  FullScreenStep step;
};
// The first entry is also what a bare --full-screen gives, so reordering the table changes that
// default. The names are repeated by hand in the parser's error message and in usage_text, which
// must follow any change here.
constexpr NamedStep full_screen_steps[] = {
    {"aspect", {FullscreenMode::aspect_kept, false}},  {"aspect-smooth", {FullscreenMode::aspect_kept, true}},
    {"stretched", {FullscreenMode::stretched, false}}, {"smooth", {FullscreenMode::stretched, true}},
    {"integer", {FullscreenMode::integer, false}},
};

// freeglut's own options; the first two take the next argument as their value.
constexpr std::string_view toolkit_options_with_value[] = {"-display", "-geometry"};
constexpr std::string_view toolkit_flags[] = {"-iconic", "-direct", "-indirect", "-gldebug", "-sync"};

// Taking the array by reference lets n be deduced, so a list of options can grow without a count
// to keep in step.
template <std::size_t n>
bool one_of(std::string_view word, const std::string_view (&words)[n]) {
  for (const std::string_view candidate : words)
    if (word == candidate) return true;
  return false;
}

CommandLine only(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

// Starts from a fresh CommandLine: options read before the error are dropped, and the caller finds
// defaults beside the message.
CommandLine usage_error(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::usage_error;
  line.error = std::move(error);
  return line;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The number a run of 1 to `most` digits gives; none for anything else.
std::optional<int> whole_number(std::string_view text, std::size_t most) {
  // The digit limit keeps the sum below from overflowing: nine digits reach 999999999 at most,
  // under the 2147483647 of a 32-bit int, so `most` must stay at 9 or less. Leading zeros count as
  // digits: "007" gives 7 with a limit of 3 and nothing with a limit of 2.
  if (!all_digits(text) || text.size() > most) return std::nullopt;
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie from 1 to 12, since it indexes the table unchecked.
int days_in_month(int year, int month) {
  constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// YYYY-MM-DD, a date of the calendar.
std::optional<LocalMoment::Date> read_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = whole_number(text.substr(0, 4), 4), month = whole_number(text.substr(5, 2), 2),
             day = whole_number(text.substr(8, 2), 2);
  // The month's range is tested before days_in_month is called, and the short circuit keeps a
  // month such as 13 from reaching its table. 2023-02-29 fails at the last test, 29 being more
  // than 28, while 2024-02-29 passes.
  if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
      *day > days_in_month(*year, *month))
    return std::nullopt;
  return LocalMoment::Date{*year, *month, *day};
}

// [YYYY-MM-DD ]HH:MM[:SS]: the hour of one or two digits, the minutes and seconds of two.
std::optional<LocalMoment> read_moment(std::string_view text) {
  LocalMoment moment;
  // A blank means that a date must stand before it; without one the date stays empty, which
  // local_seconds reads as today.
  if (const auto blank = text.find(' '); blank != std::string_view::npos) {
    moment.date = read_date(text.substr(0, blank));
    if (!moment.date) return std::nullopt;
    text = text.substr(blank + 1);
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view minutes_and_seconds = text.substr(colon + 1);
  const std::string_view minutes = minutes_and_seconds.substr(0, 2);
  const auto hour = whole_number(text.substr(0, colon), 2), minute = whole_number(minutes, 2);
  // Seconds left out count as 0. In "20:00:30" the text after the first colon is "00:30", five
  // characters with a colon at index 2, so the last two are read; "20:00:5" has four and is
  // refused.
  std::optional<int> second = 0;
  if (minutes_and_seconds.size() > 2) {
    second = minutes_and_seconds[2] == ':' && minutes_and_seconds.size() == 5
                 ? whole_number(minutes_and_seconds.substr(3), 2)
                 : std::nullopt;
  }
  // whole_number accepts a single digit as well, so the size test is what refuses "20:5". The hour
  // has no such test: "9:05" is valid.
  if (!hour || !minute || minutes.size() != 2 || !second || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  moment.hour = *hour;
  moment.minute = *minute;
  moment.second = *second;
  return moment;
}

// Whether the decimal number of those digits, as written, lies from 0.1 to 3600: compared digit by
// digit, so that no value outside by however little is rounded into the range.
bool speed_in_range(std::string_view whole, std::string_view fraction) {
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // With its leading zeros gone, an empty whole part means a value below 1, and the first decimal
  // settles it: 0.1 passes, 0.09 does not. 0.0 has lost its whole fraction by now and fails too.
  if (whole.empty()) return !fraction.empty() && fraction.front() >= '1';
  constexpr std::string_view most = "3600";
  // Without leading zeros, fewer digits mean a smaller number. At equal length, comparing the text
  // gives the same order as comparing the numbers, so 3599.9 passes by its whole part. 3600.0
  // passes because its fraction was stripped to nothing, and 3600.01 fails.
  if (whole.size() != most.size()) return whole.size() < most.size();
  return whole < most || (whole == most && fraction.empty());
}

// A decimal number, digits with at most one point among or before them, from 0.1 to 3600.
std::optional<Extended> read_speed(std::string_view text) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // Empty parts are let through one at a time: ".5" has no whole part and is valid, while "5.",
  // "." and an empty text are refused. A second point lands in the fraction, where all_digits
  // rejects it.
  if ((!whole.empty() && !all_digits(whole)) || (!fraction.empty() && !all_digits(fraction)) ||
      whole.size() + fraction.size() == 0 || (point != std::string_view::npos && fraction.empty()) ||
      !speed_in_range(whole, fraction))
    return std::nullopt;
  return extended_from_decimal(text);
}

// A run of 1 to 9 digits after a sign, as -geometry's offsets are written.
std::optional<std::int32_t> read_offset(std::string_view& text, bool& negative) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
  // The sign is reported apart from the value because zero cannot carry it: "-0" and "+0" both
  // give 0, yet they ask for opposite edges.
  negative = text.front() == '-';
  text.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::optional<int> value = whole_number(text.substr(0, digits), 9);
  // Consumes what was read, so that the caller's next call starts at the following sign. A sign
  // with no digits behind it yields no value.
  text.remove_prefix(digits);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// X's geometry, [=][WIDTHxHEIGHT][{+-}X{+-}Y]: true when it is one, and `place` the place it asks
// for, if any. The size is the toolkit's to read; the window takes the board's size all the same.
bool read_geometry(std::string_view text, std::optional<AskedPlace>& place) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.empty()) return false;
  if (text.front() != '+' && text.front() != '-') {
    // For "800x600+10-20" the x is at 3 and the first sign at 7, so the height is the 3 characters
    // between them. With no sign `end` is npos, and the oversized length is cut by substr to the
    // rest of the text.
    const auto times = text.find_first_of("xX");
    const std::size_t end = text.find_first_of("+-");
    if (times == std::string_view::npos || times > end || !whole_number(text.substr(0, times), 9) ||
        !whole_number(text.substr(times + 1, end - times - 1), 9))
      return false;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  // A size alone is valid and leaves `place` as the caller passed it.
  if (text.empty()) return true;
  AskedPlace asked;
  const std::optional<std::int32_t> x = read_offset(text, asked.from_right);
  const std::optional<std::int32_t> y = x ? read_offset(text, asked.from_bottom) : std::nullopt;
  // Both offsets or neither: "+10" alone fails for want of y, and anything after the second offset
  // fails as well. `place` is written after this test, so refused text does not alter it.
  if (!y || !text.empty()) return false;
  asked.x = *x;
  asked.y = *y;
  place = asked;
  return true;
}

constexpr std::string_view at_form = "[YYYY-MM-DD ]HH:MM[:SS], a local date and time of day";
constexpr std::string_view speed_form = "a decimal number from 0.1 to 3600";
constexpr std::string_view scale_form = "a whole number from 1 to 8, or auto";
constexpr std::string_view monitor_form = "a monitor's name or its number from 0";
constexpr std::string_view display_form = "a display name";
constexpr std::string_view geometry_form = "[=][WIDTHxHEIGHT][{+-}X{+-}Y]";

// An absent value and a wrong one get different endings: --speed as the last argument says that
// nothing came after it, while --speed=0 ends in: not "0".
std::string takes(std::string_view option, std::string_view form, std::optional<std::string_view> value) {
  return std::string(option) + " takes " + std::string(form) +
         (value ? ", not \"" + std::string(*value) + "\"" : ", and nothing came after it");
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (one_of(argument, toolkit_options_with_value)) {
      // The values are the toolkit's too, but a bad one is the command line's fault, found here before
      // any connection opens.
      const bool display = argument == "-display";
      if (i + 1 >= argc) return usage_error(takes(argument, display ? display_form : geometry_form, std::nullopt));
      // The next argument is taken whatever it looks like, so "-display --help" names a display
      // and shows no help.
      const std::string_view value = argv[++i];
      if (display)
        line.display = std::string(value);
      else if (!read_geometry(value, line.geometry))
        return usage_error(takes(argument, geometry_form, value));
      continue;
    }
    // Skipped without a trace in the result; accepting them here keeps them from being reported as
    // unknown options.
    if (one_of(argument, toolkit_flags)) continue;
    // Returns at once, so arguments after --help are not examined, whereas an error before it has
    // already won.
    if (argument == "--help") return only(CommandLine::Action::help);
    if (argument == "--version") return only(CommandLine::Action::version);
    constexpr std::string_view full_screen = "--full-screen";
    if (argument == full_screen) {
      // The bare form does not look at the next argument; a step has to be joined with "=".
      line.full_screen = full_screen_steps[0].step;
      continue;
    }
    if (argument.substr(0, full_screen.size() + 1) == "--full-screen=") {
      const std::string_view name = argument.substr(full_screen.size() + 1);
      // Cleared first so that a step from an earlier --full-screen cannot hide a bad name in this
      // one.
      line.full_screen.reset();
      for (const NamedStep& named : full_screen_steps)
        if (named.name == name) line.full_screen = named.step;
      if (!line.full_screen)
        return usage_error("--full-screen takes aspect, aspect-smooth, stretched, smooth or integer, not \"" +
                           std::string(name) + "\"");
      continue;
    }
    if (argument == "--power-save") {
      line.power_save = true;
      continue;
    }

    // The options with a value: after "=", or the next argument.
    const std::string_view name = argument.substr(0, argument.find('='));
    const bool moment_option = name == "--at" || name == "--from";
    if (!moment_option && name != "--speed" && name != "--scale" && name != "--monitor")
      return usage_error("unknown option \"" + std::string(argument) + "\"");
    std::optional<std::string_view> value;
    std::string both;  // --at's date and time of day, given as two arguments
    if (name.size() < argument.size())
      value = argument.substr(name.size() + 1);
    else if (i + 1 < argc)
      value = argv[++i];
    if (moment_option) {
      // Tries the two-argument form: for --at 2024-11-05 20:00 the first value is a bare date, so
      // the next argument is joined to it. The size test excludes "--at=DATE", whose value ends
      // with its argument. If the joined text is no moment, the next argument is left alone and
      // the bare date fails below.
      if (value && read_date(*value) && i + 1 < argc && argument.size() == name.size()) {
        both = std::string(*value) + " " + argv[i + 1];
        if (read_moment(both)) {
          // The value now views `both`, which is declared outside this block so that the text
          // outlives the reading and the error message.
          value = both;
          ++i;
        }
      }
      std::optional<LocalMoment>& moment = name == "--at" ? line.at : line.from;
      moment = value ? read_moment(*value) : std::nullopt;
      if (!moment) return usage_error(takes(name, at_form, value));
    } else if (name == "--speed") {
      line.speed = value ? read_speed(*value) : std::nullopt;
      if (!line.speed) return usage_error(takes(name, speed_form, value));
    } else if (name == "--monitor") {
      if (!value || value->empty()) return usage_error(takes(name, monitor_form, value));
      line.monitor = std::string(*value);
    } else {
      // One digit at most, so "08" and "10" are refused along with 0 and 9.
      const std::optional<int> scale = value ? whole_number(*value, 1) : std::nullopt;
      // Set on each --scale, so the last one decides: a number after "auto" turns it off again.
      line.scale_auto = value == "auto";
      if (line.scale_auto) continue;
      if (!scale || *scale < 1 || *scale > 8) return usage_error(takes(name, scale_form, value));
      line.scale = *scale;
    }
  }
  // Tested after the loop so that --from may come before --at.
  if (line.from && !line.at)
    return usage_error("--from takes effect with --at: it is the moment at which the board's clock reads --at's");
  return line;
}

// Starts from the present broken down in local time, then overwrites the fields that the moment
// gives. Without a date the day, month and year of `now` remain.
std::optional<std::int64_t> local_seconds(const LocalMoment& moment, std::int64_t now) {
  std::tm local{};
  const std::time_t present = static_cast<std::time_t>(now);
  if (localtime_r(&present, &local) == nullptr) return std::nullopt;
  if (moment.date) {
    // std::tm counts years from 1900 and months from 0, so year 1 becomes -1899 and December 11.
    local.tm_year = moment.date->year - 1900;
    local.tm_mon = moment.date->month - 1;
    local.tm_mday = moment.date->day;
  }
  local.tm_hour = moment.hour;
  local.tm_min = moment.minute;
  local.tm_sec = moment.second;
  local.tm_isdst = -1;  // as the zone has it on that day
  // -1 is both mktime's failure and the second before the epoch: only a success fills in the weekday.
  local.tm_wday = -1;
  const std::time_t seconds = std::mktime(&local);
  // In a UTC zone 1969-12-31 23:59:59 gives -1 with the weekday set to 3, a valid result; -1 with
  // the weekday still -1 is a failure.
  if (seconds == static_cast<std::time_t>(-1) && local.tm_wday == -1) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

std::string usage_text() {
  return "Usage: election-board [--full-screen[=STEP]] [--monitor NAME|N] [--scale N|auto]\n"
         "                      [--at [YYYY-MM-DD ]HH:MM[:SS] [--from [YYYY-MM-DD ]HH:MM[:SS]]]\n"
         "                      [--speed N] [--power-save] [X toolkit options]\n"
         "The election-night results board: counties reported, alliance shares, seats and the\n"
         "presidential candidates, redrawn from the wall clock until \"!\" ends it.\n"
         "\n"
         "  --full-screen[=STEP]  start in full screen, at one of the steps of Alt+Enter:\n"
         "                        aspect (the default) keeps the board's aspect, with black bars,\n"
         "                        aspect-smooth smooths it as well, stretched fills the screen,\n"
         "                        smooth fills it smoothed. Alt+Enter goes on from there. integer\n"
         "                        shows each board pixel as an N x N block, at the largest N that\n"
         "                        fits, on black; Alt+Enter goes on from it to the window\n"
         "  --monitor NAME|N      open on that monitor, and fill it in full screen: its name or its\n"
         "                        number from 0, as xrandr --listmonitors gives them\n"
         "  --scale N|auto        show each board pixel as N x N window pixels, N from 1 to 8; auto\n"
         "                        takes the largest N whose window fits the monitor\n"
         "  --at [YYYY-MM-DD ]HH:MM[:SS]\n"
         "                        start the board's clock at that local time (today, without a\n"
         "                        date) and run it on from there: --at 20:00 shows the night from\n"
         "                        its first county. Any year from 1 to 9999; the board's clock\n"
         "                        holds at 9999-12-31 23:59:59\n"
         "  --from [YYYY-MM-DD ]HH:MM[:SS]\n"
         "                        with --at: the local time on the wall clock at which the board's\n"
         "                        clock reads --at's, read from the wall clock from then on, so that\n"
         "                        boards given the same options show the same second\n"
         "  --speed N             run the board's clock N times as fast, N from 0.1 to 3600\n"
         "                        (--speed 60 shows the whole night's count in four minutes)\n"
         "  --power-save          wake only when something can change: a key, or a second\n"
         "  --help                show this help and end\n"
         "  --version             show the version and end\n"
         "\n"
         "The X toolkit's options work as well: -display NAME, -geometry [WxH][{+-}X{+-}Y] (-0-0\n"
         "is the bottom-right corner), -iconic, -sync, -direct, -indirect and -gldebug.\n";
}

// ELECTION_VERSION must expand to a string literal, as it is joined to its neighbours at compile
// time.
std::string version_text() { return "election-board " ELECTION_VERSION "\n"; }

// The limit depends on the zone: one hour ahead of UTC, it falls 3600 seconds before the UTC
// constant. That constant serves when the C library cannot convert the date.
std::int64_t first_board_second(std::int64_t now) {
  constexpr LocalMoment first{LocalMoment::Date{1, 1, 1}, 0, 0, 0};
  constexpr std::int64_t first_in_utc = -62135596800;
  return local_seconds(first, now).value_or(first_in_utc);
}

// The date is given in full, so `now` does not choose the day; it must still be a time that
// localtime_r can break down.
std::int64_t last_board_second(std::int64_t now) {
  constexpr LocalMoment last{LocalMoment::Date{9999, 12, 31}, 23, 59, 59};
  constexpr std::int64_t last_in_utc = 253402300799;
  return local_seconds(last, now).value_or(last_in_utc);
}
