// What the command line asks for: a start in full screen at one of the Alt+Enter steps, the board's
// clock at another moment or speed, power saving, the window's scale, help, version, and the toolkit's
// own X options passed over with their values.

#include "host/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Runs argument lists through parse_command_line and compares what comes back with rows written
// out by hand, then tries the functions that use the parsed values. The first two tests walk a
// table of rows: shown labels the row, parse turns it into an argc and argv call, and the fields
// are compared one after another. The later tests cover dates at month ends, the conversion of a
// local moment to epoch seconds, the full-screen start and the help and version texts. The
// conversion test changes the process's TZ, so it puts the old value back before it ends.
CommandLine parse(std::vector<const char*> arguments) {
  // The program's name takes the place of argv[0], which the parser passes over: the empty row
  // runs, while "board" as an argument is an unknown option. The vector came by value, so the
  // caller's row stays as it was for the trace and the comparison.
  arguments.insert(arguments.begin(), "election-board");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

// The arguments as a shell line, for the trace of a table's row.
std::string shown(const std::vector<const char*>& arguments) {
  // An empty argument still leaves its space, so the row {"-geometry", ""} traces with two spaces
  // at its end and can be told from {"-geometry"}.
  std::string line;
  for (const char* argument : arguments) line += std::string(argument) + " ";
  return line;
}

// The flag is the step's smooth scaling. This step is also what --full-screen means without a
// value, as the first rows of the table expect.
constexpr FullScreenStep aspect{FullscreenMode::aspect_kept, false};
constexpr FullScreenStep aspect_smooth{FullscreenMode::aspect_kept, true};
constexpr FullScreenStep stretched{FullscreenMode::stretched, false};
constexpr FullScreenStep smooth{FullscreenMode::stretched, true};

// Rows fill these members by position, so their order is part of the table. The last two have
// defaults, and a row that asks for neither a display nor a place can stop at the error.
struct Case {
  std::vector<const char*> arguments;
  // An action may end the reading: with --full-screen --version --bogus the result is version,
  // without a step and without an error for the unknown option behind it.
  CommandLine::Action action;
  std::optional<FullScreenStep> full_screen;
  // Compared in full, so a change of wording in the parser has to be made here too. It is empty
  // for run, help and version alike.
  std::string error;
  std::optional<std::string> display = std::nullopt;
  // The two flags say that x counts from the right edge and y from the bottom. They can't be read
  // off the numbers: "-0-0" and "+0+0" both give 0 and 0, and only the flags differ. A size alone,
  // as in 640x480, asks for no place and leaves this empty.
  std::optional<AskedPlace> geometry = std::nullopt;
};

// The common start of the -geometry errors. Rows add either the refused text in quotes or the
// words for a missing value; as a std::string it can be joined with + to those literals.
const std::string geometry_takes = "-geometry takes [=][WIDTHxHEIGHT][{+-}X{+-}Y]";

TEST(CommandLine, Table) {
  using Action = CommandLine::Action;
  // An option that takes a value takes the next argument whatever it looks like: "-display",
  // "--help" runs with a display named --help. In a row that ends in a usage error nothing read
  // earlier is expected to remain: "640x480+0+0" is a good geometry, yet with a bare -display
  // after it the geometry is expected empty.
  const Case cases[] = {
      {{}, Action::run, std::nullopt, ""},
      {{"--full-screen"}, Action::run, aspect, ""},
      {{"--full-screen=aspect"}, Action::run, aspect, ""},
      {{"--full-screen=aspect-smooth"}, Action::run, aspect_smooth, ""},
      {{"--full-screen=stretched"}, Action::run, stretched, ""},
      {{"--full-screen=smooth"}, Action::run, smooth, ""},
      {{"--full-screen=integer"}, Action::run, FullScreenStep{FullscreenMode::integer, false}, ""},
      {{"--full-screen=smooth", "--full-screen"}, Action::run, aspect, ""},  // the last one counts
      // The toolkit's options and their values are the toolkit's; the place -geometry asks for is kept,
      // a negative offset counted from the screen's far edge.
      {{"-display", ":5", "-geometry", "+10+20", "-sync", "-iconic", "--full-screen"},
       Action::run,
       aspect,
       "",
       ":5",
       AskedPlace{10, 20, false, false}},
      {{"-display", "--help"}, Action::run, std::nullopt, "", "--help"},
      {{"-geometry", "640x480"}, Action::run, std::nullopt, ""},
      {{"-geometry", "=99999x99999+99999+99999"},
       Action::run,
       std::nullopt,
       "",
       std::nullopt,
       AskedPlace{99999, 99999, false, false}},
      {{"-geometry", "-0-0"}, Action::run, std::nullopt, "", std::nullopt, AskedPlace{0, 0, true, true}},
      {{"-geometry", "640x480+0-0"}, Action::run, std::nullopt, "", std::nullopt, AskedPlace{0, 0, false, true}},
      {{"-geometry", "-100+7"}, Action::run, std::nullopt, "", std::nullopt, AskedPlace{-100, 7, true, false}},
      {{"-direct", "-indirect", "-gldebug"}, Action::run, std::nullopt, ""},
      // A toolkit option without its value, or with one of the wrong form, is the command line's fault.
      {{"-geometry", "640x480+0+0", "-display"},
       Action::usage_error,
       std::nullopt,
       "-display takes a display name, and nothing came after it"},
      {{"-geometry"}, Action::usage_error, std::nullopt, geometry_takes + ", and nothing came after it"},
      {{"-geometry", "+10"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"+10\""},
      {{"-geometry", "big"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"big\""},
      {{"-geometry", "640x+0+0"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"640x+0+0\""},
      {{"-geometry", ""}, Action::usage_error, std::nullopt, geometry_takes + ", not \"\""},
      {{"-geometry", "640"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"640\""},
      {{"-geometry", "x480"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"x480\""},
      {{"-geometry", "640x48a+0+0"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"640x48a+0+0\""},
      {{"-geometry", "+10+"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"+10+\""},
      {{"-geometry", "+x5+7"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"+x5+7\""},
      // Nine digits at most in each number: ten would not fit the place's offsets.
      {{"-geometry", "999999999x999999999+999999999-999999999"},
       Action::run,
       std::nullopt,
       "",
       std::nullopt,
       AskedPlace{999999999, -999999999, false, true}},
      {{"-geometry", "1234567890x480"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"1234567890x480\""},
      {{"-geometry", "640x1234567890"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"640x1234567890\""},
      {{"-geometry", "+1234567890+0"}, Action::usage_error, std::nullopt, geometry_takes + ", not \"+1234567890+0\""},
      {{"-geometry", "=+1+2"}, Action::run, std::nullopt, "", std::nullopt, AskedPlace{1, 2, false, false}},
      {{"--help"}, Action::help, std::nullopt, ""},
      {{"--full-screen", "--version", "--bogus"}, Action::version, std::nullopt, ""},
      {{"--bogus"}, Action::usage_error, std::nullopt, "unknown option \"--bogus\""},
      {{"board"}, Action::usage_error, std::nullopt, "unknown option \"board\""},
      {{"--full-screen="},
       Action::usage_error,
       std::nullopt,
       "--full-screen takes aspect, aspect-smooth, stretched, smooth or integer, not \"\""},
      {{"--full-screen=wide"},
       Action::usage_error,
       std::nullopt,
       "--full-screen takes aspect, aspect-smooth, stretched, smooth or integer, not \"wide\""},
      {{"--full-screenx"}, Action::usage_error, std::nullopt, "unknown option \"--full-screenx\""},
      {{"-help"}, Action::usage_error, std::nullopt, "unknown option \"-help\""},
  };
  for (const Case& c : cases) {
    // The expectations below don't stop the loop when they fail, so the trace is what tells which
    // row a failure belongs to.
    SCOPED_TRACE(shown(c.arguments));
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.full_screen, c.full_screen);
    EXPECT_EQ(line.error, c.error);
    EXPECT_EQ(line.display, c.display);
    EXPECT_EQ(line.geometry, c.geometry);
  }
}

// The board's own options, each value after "=" or as the next argument; --at's date and time of day
// also as two arguments. Bad input is an error that names the option and what it takes.
TEST(CommandLine, BoardOptionsTable) {
  using Date = LocalMoment::Date;
  // Hides the Case above within this test. The defaults are what a line without the option gives,
  // and a row that sets a late member must spell out the ones before it: the --monitor rows write
  // 1, false, nullopt and false first to reach the name.
  struct Case {
    std::vector<const char*> arguments;
    std::string error;  // empty: the line runs
    // The moment as written, not yet converted: its date is empty where only a time of day was
    // given, and seconds left out are 0.
    std::optional<LocalMoment> at = std::nullopt;
    // Expected fractions are written with the L suffix, since a plain 0.1 would be rounded to a
    // double before it became an Extended.
    std::optional<Extended> speed = std::nullopt;
    std::int32_t scale = 1;
    bool power_save = false;
    // Whether --from has its --at is judged on the whole line, not as it is read: one row has
    // --from first and another has it last, and both run.
    std::optional<LocalMoment> from = std::nullopt;
    // Kept apart from the number: --scale auto sets this and leaves scale at 1, and a later
    // --scale 3 clears it again and sets 3.
    bool scale_auto = false;
    // Stays text even when it is a number: --monitor=2 gives "2".
    std::optional<std::string> monitor = std::nullopt;
  };
  // When the date and time come as two arguments and the date is bad, the error quotes the date
  // alone: "2000-02-30", "20:00" is refused with not "2000-02-30". A date with no time after it is
  // refused the same way.
  const std::string at_takes = "--at takes [YYYY-MM-DD ]HH:MM[:SS], a local date and time of day";
  // Both ends belong to the range: 0.1 and 3600 run, 0.09 and 3600.5 don't. Exponents such as 1e9
  // are refused for their form, and so is a point with no digit after it, while .5 is taken.
  const std::string speed_takes = "--speed takes a decimal number from 0.1 to 3600";
  const std::string scale_takes = "--scale takes a whole number from 1 to 8, or auto";
  const std::string from_takes = "--from takes [YYYY-MM-DD ]HH:MM[:SS], a local date and time of day";
  const Case cases[] = {
      {{"--at", "20:00"}, "", LocalMoment{std::nullopt, 20, 0, 0}},
      {{"--at=9:05:07"}, "", LocalMoment{std::nullopt, 9, 5, 7}},
      {{"--at", "2000-11-26 22:30:00"}, "", LocalMoment{Date{2000, 11, 26}, 22, 30, 0}},
      {{"--at", "2000-11-26", "22:30"}, "", LocalMoment{Date{2000, 11, 26}, 22, 30, 0}},
      {{"--at=2000-02-29 23:59:59"}, "", LocalMoment{Date{2000, 2, 29}, 23, 59, 59}},
      {{"--at", "0001-01-01 00:00"}, "", LocalMoment{Date{1, 1, 1}, 0, 0, 0}},
      {{"--at", "9999-12-31 23:59:59"}, "", LocalMoment{Date{9999, 12, 31}, 23, 59, 59}},
      {{"--at", "0000-12-31 23:59:59"}, at_takes + ", not \"0000-12-31 23:59:59\""},
      {{"--speed", "600"}, "", std::nullopt, 600},
      {{"--speed=0.1"}, "", std::nullopt, Extended(0.1L)},
      {{"--speed", "3600", "--at", "00:00"}, "", LocalMoment{std::nullopt, 0, 0, 0}, 3600},
      {{"--scale", "2"}, "", std::nullopt, std::nullopt, 2},
      {{"--scale", "3", "--scale=1"}, "", std::nullopt, std::nullopt, 1},
      {{"--scale=8", "--power-save", "--full-screen"}, "", std::nullopt, std::nullopt, 8, true},
      {{"--power-save"}, "", std::nullopt, std::nullopt, 1, true},
      {{"--at", "25:00"}, at_takes + ", not \"25:00\""},
      {{"--at", "12:60"}, at_takes + ", not \"12:60\""},
      {{"--at", "12:30:60"}, at_takes + ", not \"12:30:60\""},
      {{"--at", "2000-02-30", "20:00"}, at_takes + ", not \"2000-02-30\""},
      {{"--at", "1900-02-29 20:00"}, at_takes + ", not \"1900-02-29 20:00\""},
      {{"--at", "2000-11-26"}, at_takes + ", not \"2000-11-26\""},
      {{"--at", "20"}, at_takes + ", not \"20\""},
      {{"--at", "20:0"}, at_takes + ", not \"20:0\""},
      {{"--at", "020:00"}, at_takes + ", not \"020:00\""},
      {{"--at", "x:00"}, at_takes + ", not \"x:00\""},
      {{"--at", "20:00:"}, at_takes + ", not \"20:00:\""},
      {{"--at", "20:00x05"}, at_takes + ", not \"20:00x05\""},
      {{"--at", "2000-11-266 20:00"}, at_takes + ", not \"2000-11-266 20:00\""},
      {{"--at", "2000x11-26 20:00"}, at_takes + ", not \"2000x11-26 20:00\""},
      {{"--at", "2000-11x26 20:00"}, at_takes + ", not \"2000-11x26 20:00\""},
      {{"--at", "2000-ab-26 20:00"}, at_takes + ", not \"2000-ab-26 20:00\""},
      {{"--at", "2000-11-xy 20:00"}, at_takes + ", not \"2000-11-xy 20:00\""},
      {{"--at", "2000-00-26 20:00"}, at_takes + ", not \"2000-00-26 20:00\""},
      {{"--at", "2000-13-01 20:00"}, at_takes + ", not \"2000-13-01 20:00\""},
      {{"--at", "2000-11-00 20:00"}, at_takes + ", not \"2000-11-00 20:00\""},
      {{"--at"}, at_takes + ", and nothing came after it"},
      {{"--at="}, at_takes + ", not \"\""},
      {{"--speed", "0"}, speed_takes + ", not \"0\""},
      {{"--speed", "-1"}, speed_takes + ", not \"-1\""},
      {{"--speed", "1e9"}, speed_takes + ", not \"1e9\""},
      {{"--speed", "abc"}, speed_takes + ", not \"abc\""},
      {{"--speed", "0.09"}, speed_takes + ", not \"0.09\""},
      {{"--speed", "3600.5"}, speed_takes + ", not \"3600.5\""},
      // Compared as written: a value outside by less than the extended format can tell is still outside.
      {{"--speed", "3600.000000000000000000000001"}, speed_takes + ", not \"3600.000000000000000000000001\""},
      {{"--speed", "0.0999999999999999999999999999"}, speed_takes + ", not \"0.0999999999999999999999999999\""},
      {{"--speed", "03600.000"}, "", std::nullopt, 3600},
      {{"--speed", ".1"}, "", std::nullopt, Extended(0.1L)},
      {{"--speed", "0.10000000000000000000000000001"}, "", std::nullopt, Extended(0.1L)},
      {{"--speed", "1."}, speed_takes + ", not \"1.\""},
      {{"--speed", ".5"}, "", std::nullopt, Extended(0.5L)},
      {{"--speed", "."}, speed_takes + ", not \".\""},
      {{"--speed", "1.5x"}, speed_takes + ", not \"1.5x\""},
      {{"--speed", "1.2.3"}, speed_takes + ", not \"1.2.3\""},
      {{"--speed", "3599.999"}, "", std::nullopt, Extended(3599.999L)},
      {{"--speed"}, speed_takes + ", and nothing came after it"},
      {{"--scale", "-1"}, scale_takes + ", not \"-1\""},
      {{"--scale", "2.5"}, scale_takes + ", not \"2.5\""},
      {{"--scale", "two"}, scale_takes + ", not \"two\""},
      {{"--scale", "0"}, scale_takes + ", not \"0\""},
      {{"--scale", "9"}, scale_takes + ", not \"9\""},
      {{"--power-save=yes"}, "unknown option \"--power-save=yes\""},
      // A bad value after a good one of the same option is still refused.
      {{"--scale", "2", "--scale", "9"}, scale_takes + ", not \"9\""},
      {{"--speed=2", "--speed", "0"}, speed_takes + ", not \"0\""},
      {{"--at", "20:00", "--at", "25:00"}, at_takes + ", not \"25:00\""},
      {{"--scale", "auto", "--power-save", "--scale", "x"}, scale_takes + ", not \"x\""},
      // --from: the wall-clock moment at which the board's clock reads --at's; like --at, and only with it.
      {{"--from", "2000-11-26", "20:55", "--at=21:00"},
       "",
       LocalMoment{std::nullopt, 21, 0, 0},
       std::nullopt,
       1,
       false,
       LocalMoment{Date{2000, 11, 26}, 20, 55, 0}},
      {{"--at", "21:00", "--from=8:00:30"},
       "",
       LocalMoment{std::nullopt, 21, 0, 0},
       std::nullopt,
       1,
       false,
       LocalMoment{std::nullopt, 8, 0, 30}},
      {{"--from", "20:00"}, "--from takes effect with --at: it is the moment at which the board's clock reads --at's"},
      {{"--at", "21:00", "--from", "24:00"}, from_takes + ", not \"24:00\""},
      {{"--at", "21:00", "--from"}, from_takes + ", and nothing came after it"},
      // --scale auto, and a monitor by name or number: which names one is the display's to say.
      {{"--scale", "auto"}, "", std::nullopt, std::nullopt, 1, false, std::nullopt, true},
      {{"--scale=auto", "--scale", "3"}, "", std::nullopt, std::nullopt, 3},  // the last one counts
      {{"--scale", "Auto"}, scale_takes + ", not \"Auto\""},
      {{"--monitor", "DP-1"}, "", std::nullopt, std::nullopt, 1, false, std::nullopt, false, "DP-1"},
      {{"--monitor=2"}, "", std::nullopt, std::nullopt, 1, false, std::nullopt, false, "2"},
      {{"--monitor="}, "--monitor takes a monitor's name or its number from 0, not \"\""},
      {{"--monitor"}, "--monitor takes a monitor's name or its number from 0, and nothing came after it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.error, c.error);
    // The action follows from the error, so a row of this table can only run or be a usage error;
    // help and version are left to the table above.
    EXPECT_EQ(line.action, c.error.empty() ? CommandLine::Action::run : CommandLine::Action::usage_error);
    // A refused row says nothing of the other fields. In "--speed=2", "--speed", "0" the first
    // value was good, and what the parser keeps of it is not checked here.
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.at, c.at);
    EXPECT_EQ(line.speed, c.speed);
    EXPECT_EQ(line.scale, c.scale);
    EXPECT_EQ(line.power_save, c.power_save);
    EXPECT_EQ(line.from, c.from);
    EXPECT_EQ(line.scale_auto, c.scale_auto);
    EXPECT_EQ(line.monitor, c.monitor);
  }
}

// A date ends on its month's last day, February's in the leap years of the Gregorian calendar.
TEST(CommandLine, ADateEndsOnTheLastDayOfItsMonth) {
  // February has 28 because the loop below runs through 2001, a common year; leap years are tried
  // separately.
  constexpr int last_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto date_runs = [](int year, int month, int day) {
    // Months and days need two digits, so 2 becomes "02". The year is not padded, which holds as
    // long as the years tried here have four digits.
    const auto two = [](int value) { return std::string(value < 10 ? "0" : "") + std::to_string(value); };
    const std::string date = std::to_string(year) + "-" + two(month) + "-" + two(day);
    // The date is a named string because the parser gets only a pointer into it, which must stay
    // valid until the call is over.
    return parse({"--at", date.c_str(), "12:00"}).action == CommandLine::Action::run;
  };
  for (int month = 1; month <= 12; ++month) {
    EXPECT_TRUE(date_runs(2001, month, last_days[month - 1])) << "month " << month;
    // One day past the end, such as 32 January, 29 February or 31 April, must be refused; with the
    // line above this pins the exact last day from both sides.
    EXPECT_FALSE(date_runs(2001, month, last_days[month - 1] + 1)) << "month " << month;
  }
  for (const int leap : {2000, 2004, 1996, 2400}) EXPECT_TRUE(date_runs(leap, 2, 29)) << leap;
  for (const int common : {1900, 2001, 2002, 2003, 2100}) EXPECT_FALSE(date_runs(common, 2, 29)) << common;
}

// --at's moment in the local zone, on today's date where it gives none.
TEST(CommandLine, AMomentIsLocalTimeOnItsDateOrToday) {
  const char* zone = std::getenv("TZ");
  // Copied before the first setenv, which may invalidate the pointer from getenv. From then on
  // zone serves only to tell whether TZ was set at all.
  const std::string saved = zone ? zone : "";
  // The sign in a POSIX zone is reversed: EET-2 is two hours ahead of UTC. Summer time runs from
  // the last Sunday of March at 03:00 to the last Sunday of October at 04:00. With the rules in
  // the string itself, the test needs no zone files on the machine.
  setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
  // Makes the C library take up the new TZ; not every conversion function is bound to look at the
  // variable again by itself. Each later change of TZ is followed by the same call.
  tzset();
  constexpr std::int64_t night = 975263400;  // 2000-11-26 18:30:00 UTC, 20:30 in Bucharest
  // The second argument is the present moment, from which today's date is taken. This moment has a
  // date of its own, so 0 does not pull it to 1970.
  EXPECT_EQ(local_seconds(LocalMoment{LocalMoment::Date{2000, 11, 26}, 20, 30, 0}, 0), night);
  EXPECT_EQ(local_seconds(LocalMoment{std::nullopt, 20, 30, 0}, night - 15 * 3600), night) << "today, in the zone";
  // Midnight lies 20 hours and 30 minutes before 20:30, so today's start is behind the present
  // moment and is not moved on to the next day.
  EXPECT_EQ(local_seconds(LocalMoment{std::nullopt, 0, 0, 0}, night), night - 20 * 3600 - 1800);
  // At 23:30 UTC it is already the next day in Bucharest: today is the local date.
  EXPECT_EQ(local_seconds(LocalMoment{std::nullopt, 20, 30, 0}, night - 19 * 3600), night) << "just after midnight";
  // 21 hours and a second before 20:30 is 23:29:59 local time on the 25th, so today is still that
  // day and its 20:30 is a full day before night.
  EXPECT_EQ(local_seconds(LocalMoment{std::nullopt, 20, 30, 0}, night - 21 * 3600 - 1), night - 24 * 3600)
      << "just before it";
  // In July the zone is three hours ahead, so noon is 09:00 UTC; the winter offset would give a
  // result one hour later.
  EXPECT_EQ(local_seconds(LocalMoment{LocalMoment::Date{2000, 7, 1}, 12, 0, 0}, 0), 962442000) << "summer time";
  // Every second of the years 1 to 9999 converts: -1, the second before the epoch, is no failure.
  struct Case {
    const char* zone;
    LocalMoment moment;
    // 64 bits wide, as the seconds of the years 1 and 9999 lie far outside a 32-bit integer.
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"UTC0", {LocalMoment::Date{1969, 12, 31}, 23, 59, 59}, -1},
      {"UTC0", {LocalMoment::Date{1969, 12, 31}, 23, 59, 57}, -3},
      {"EET-2EEST,M3.5.0/3,M10.5.0/4", {LocalMoment::Date{1970, 1, 1}, 1, 59, 59}, -1},
      {"EET-2EEST,M3.5.0/3,M10.5.0/4", {LocalMoment::Date{1970, 1, 1}, 2, 0, 0}, 0},
      {"UTC0", {LocalMoment::Date{1, 1, 1}, 0, 0, 0}, -62135596800},
      {"UTC0", {LocalMoment::Date{9999, 12, 31}, 23, 59, 59}, 253402300799},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    // The trace reads the year through the optional date, so each row of this table must give one.
    EXPECT_EQ(local_seconds(c.moment, 0), c.seconds) << c.zone << " " << c.moment.date->year;
  }
  // The board's own clock goes from the first second of year 1 to the last of year 9999, in the local
  // zone.
  setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
  tzset();
  // Local time is ahead of UTC, so the year 1 begins there 7200 seconds sooner. The last second
  // moves the same way, as December is in winter time.
  EXPECT_EQ(first_board_second(0), -62135596800 - 2 * 3600);
  EXPECT_EQ(last_board_second(0), 253402300799 - 2 * 3600);
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(first_board_second(0), -62135596800);
  EXPECT_EQ(last_board_second(0), 253402300799);
  // The expectations above are EXPECT and not ASSERT, which would return from the test on a
  // failure and leave the changed zone to the tests that follow. A TZ that was not set is removed
  // again, not left as an empty one.
  if (zone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// A start at a step is that many presses of Alt+Enter: the next press goes on from there.
TEST(CommandLine, AFullScreenStartGoesOnWithAltEnterFromItsStep) {
  // The order in which Alt+Enter goes through the steps, not the order of the constants above:
  // each entry's successor is what one press must lead to.
  const FullScreenStep steps[] = {stretched, smooth, aspect, aspect_smooth};
  for (int i = 0; i < 4; ++i) {
    // New for each step, so that nothing of the previous start or press carries over.
    Presentation presentation;
    FrameCache cache;
    start_in_full_screen(presentation, steps[i]);
    EXPECT_EQ(presentation.fullscreen_request, steps[i].mode);
    EXPECT_EQ(presentation.fullscreen_smooth, steps[i].smooth);
    cycle_fullscreen(presentation, cache);
    // After the last step comes the window: for i = 3 there is no steps[4], and the press must
    // lead to windowed with smooth off.
    const FullScreenStep next = i < 3 ? steps[i + 1] : FullScreenStep{FullscreenMode::windowed, false};
    // The mode that will hold after the press: a pending request if there is one, else the mode
    // already in force. Either way of getting back to the window passes.
    EXPECT_EQ(presentation.fullscreen_request.value_or(presentation.fullscreen_mode), next.mode) << i;
    EXPECT_EQ(presentation.fullscreen_smooth, next.smooth) << i;
  }
}

TEST(CommandLine, UsageNamesEveryOptionAndVersionTheRelease) {
  const std::string usage = usage_text();
  for (const char* option : {"--full-screen[=STEP]", "aspect", "aspect-smooth", "stretched", "smooth", "--at",
                             "--speed", "--power-save", "--scale", "--help", "--version", "-display", "-geometry"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // ELECTION_VERSION has to be a string literal, since it is joined with its neighbours when
  // compiled; the text ends in one newline.
  EXPECT_EQ(version_text(), "election-board " ELECTION_VERSION "\n");
}

}  // namespace
