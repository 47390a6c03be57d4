// The real board while its wall clock is stepped, as NTP or timesyncd step it at boot on a machine
// without a battery-backed clock, as date -s steps it by hand, or as a virtual machine resumed finds
// it: back and forward, by a second up to a day, soon after the start and later. The picture follows
// the step within a board second and goes on changing, and the keys that end the board still end it.

#include <gtest/gtest.h>
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_window.h"
#include "tests/support/temporary_directory.h"

namespace test_support {
namespace {

constexpr std::uint32_t white = board_white;

// The wall clock as the board reads it through libfaketime: the real clock and an offset that
// libfaketime reads from a file each time the clock is read, so that a change of the file steps the
// clock at once. The steady clock is left alone, as a step of the system clock leaves it.
class SteppedWallClock {
 public:
  // The clock reads `moment` (UTC, "2000-11-26 22:30:00") now.
  explicit SteppedWallClock(const std::string& moment) : file_((directory_.path() / "offset").string()) {
    std::tm utc{};
    strptime(moment.c_str(), "%Y-%m-%d %H:%M:%S", &utc);
    offset_ = static_cast<std::int64_t>(timegm(&utc)) - real_seconds();
    write();
  }
  std::vector<std::string> environment() const {
    return {"LD_PRELOAD=" + faketime_library(), "FAKETIME_TIMESTAMP_FILE=" + file_, "FAKETIME_NO_CACHE=1",
            "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC"};
  }
  void step(std::int64_t seconds) {
    offset_ += seconds;
    write();
  }
  // The second the stepped clock reads now.
  std::int64_t now() const { return real_seconds() + offset_; }

 private:
  static std::int64_t real_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec);
  }
  // Whole, never half written: a new file put in the old one's place.
  void write() {
    const std::string next = file_ + ".next";
    std::ofstream(next) << (offset_ >= 0 ? "+" : "") << offset_ << "\n";
    std::rename(next.c_str(), file_.c_str());
  }

  TemporaryDirectory directory_;
  std::string file_;
  std::int64_t offset_ = 0;
};

// The moment the clock lines show, in seconds since the epoch (UTC); none where they cannot be read,
// as in a frame caught while they were drawn.
std::optional<std::int64_t> moment_shown(const Image& image) {
  const std::string date = read_text(image, 1, 70, 10, white), time = read_text(image, 2, 70, 8, white);
  const std::string shown = date + " " + time;
  std::tm utc{};
  const char* end = strptime(shown.c_str(), "%m-%d-%Y %H:%M:%S", &utc);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return static_cast<std::int64_t>(timegm(&utc));
}

std::string moment_text(std::int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// A step of the wall clock, at least `after` into the run.
struct Step {
  std::chrono::seconds after;
  std::int64_t by;
};
constexpr std::int64_t hour = 3600, day = 24 * hour;
const Step steps[] = {
    {2s, -1},  {2s, -10},  {2s, -hour},  {2s, -day},  {2s, +hour},  {2s, +day},
    {20s, -1}, {20s, -10}, {20s, -hour}, {20s, -day}, {20s, +hour}, {20s, +day},
};

// How the board runs and how a run ends it.
enum class Ending { exclamation_and_a_key, alt_f4, ctrl_pause, close_request };
struct Run {
  const char* name;
  std::vector<std::string> options;
  bool own_clock;  // --at: the board's clock runs on the steady clock, and a step does not move it
  Ending ending;
};
void PrintTo(const Run& run, std::ostream* out) { *out << run.name; }

const Run runs[] = {
    {"Cycling", {}, false, Ending::exclamation_and_a_key},
    {"SavingPower", {"--power-save"}, false, Ending::exclamation_and_a_key},
    {"CyclingFullScreen", {"--full-screen"}, false, Ending::alt_f4},
    {"SavingPowerFullScreen", {"--full-screen", "--power-save"}, false, Ending::ctrl_pause},
    {"OwnClockFaster", {"--at", "2000-11-26 20:00:00", "--speed", "60"}, true, Ending::close_request},
};

// How long a picture is given to come: a bound that only catches one that never does. A step is shown
// within a board second, and a second takes one.
constexpr auto picture_deadline = 10s;

class SteppedClock : public ::testing::TestWithParam<Run> {
 protected:
  // On a screen of the board's size, so that full screen shows it pixel for pixel too.
  SteppedClock() : server("640x480x24", false), client(server.display_name()), clock("2000-11-26 22:30:00") {}

  // Waits until the clock lines show a moment `fits` takes, looking every 20 ms; the moment, or none
  // after the deadline. `around` is what the stepped clock read just before and just after each look.
  template <typename Fits>
  std::optional<std::int64_t> wait_for_moment(Fits fits) {
    for (const auto deadline = Clock::now() + picture_deadline; Clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
      const std::int64_t before = clock.now();
      const std::optional<std::int64_t> shown = moment_shown(client.capture(window));
      const std::int64_t after = clock.now();
      if (shown && fits(*shown, before, after)) return shown;
    }
    return std::nullopt;
  }

  // The clock lines follow the stepped wall clock: a moment no later than it reads after the look and
  // not two seconds behind what it read before (a frame comes within one); then `seconds` more, one
  // after another, each on the stepped clock. With the board's own clock, only that it goes on.
  ::testing::AssertionResult follows_the_clock(std::int64_t seconds) {
    std::int64_t last = 0;
    for (std::int64_t second = 0; second <= seconds; ++second) {
      const std::optional<std::int64_t> shown =
          wait_for_moment([&](std::int64_t moment, std::int64_t before, std::int64_t after) {
            if (GetParam().own_clock) return second == 0 || moment > last;
            return moment <= after && moment >= before - 2 && (second == 0 || moment > last);
          });
      if (!shown)
        return ::testing::AssertionFailure()
               << (second == 0 ? "the stepped clock " + moment_text(clock.now()) + " is never shown"
                               : "the picture stands at " + moment_text(last))
               << "; the clock lines read " << read_text(client.capture(window), 1, 70, 10, white) << " "
               << read_text(client.capture(window), 2, 70, 8, white);
      last = *shown;
    }
    return ::testing::AssertionSuccess();
  }

  void end_the_board() {
    client.set_input_focus(window);
    ASSERT_TRUE(client.wait_for_focus(window));
    switch (GetParam().ending) {
      case Ending::exclamation_and_a_key: {
        client.type_key("1", {"Shift_L"});
        Image last;
        ASSERT_TRUE(client.wait_until_shown(
            window, [](const Image& image) { return read_row(image, 30, white) == "Press any key to continue"; },
            picture_deadline, &last))
            << "row 30 reads \"" << read_row(last, 30, white) << "\"";
        client.type_key("space");
        break;
      }
      case Ending::alt_f4:
        client.type_key("F4", {"Alt_L"});
        break;
      case Ending::ctrl_pause:
        client.type_key("Pause", {"Control_L"});
        break;
      case Ending::close_request:
        client.send_close_request(window);
        break;
    }
    const std::optional<int> status = board->wait_exit(20s);
    ASSERT_TRUE(status) << "still running after what ends it";
    EXPECT_EQ(*status, 0) << board->standard_error();
  }

  XServer server;
  XClient client;
  SteppedWallClock clock;
  std::unique_ptr<ChildProcess> board;
  XWindow window = 0;
};

// Every step is shown within a board second and the picture goes on, and the keys that end the board
// end it after them all.
TEST_P(SteppedClock, EveryStepIsShownAndThePictureGoesOnAndItsEndingEndsIt) {
  ASSERT_FALSE(faketime_library().empty()) << "libfaketime is not installed";
  std::vector<std::string> command{ELECTION_BOARD};
  command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
  std::vector<std::string> environment = clock.environment();
  environment.push_back("DISPLAY=" + server.display_name());
  board = std::make_unique<ChildProcess>(command, environment);
  const auto started = Clock::now();
  const std::optional<XWindow> found = client.find_window("Untitled");
  ASSERT_TRUE(found) << board->standard_error();
  window = *found;
  ASSERT_TRUE(wait_until_board_placed(client, window, picture_deadline));
  ASSERT_TRUE(follows_the_clock(1));
  std::chrono::milliseconds slowest{0};
  for (const Step& step : steps) {
    SCOPED_TRACE("stepped by " + std::to_string(step.by) + " s at least " + std::to_string(step.after.count()) +
                 " s after the start");
    std::this_thread::sleep_until(started + step.after);  // a moment of the schedule, not a wait for the board
    clock.step(step.by);
    const auto stepped = Clock::now();
    ASSERT_TRUE(follows_the_clock(0));
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stepped));
    ASSERT_TRUE(follows_the_clock(3));
  }
  ASSERT_TRUE(follows_the_clock(5));
  RecordProperty("slowest_step_shown_ms", static_cast<int>(slowest.count()));
  std::printf("the slowest step was shown %lld ms after it\n", static_cast<long long>(slowest.count()));
  end_the_board();
}

INSTANTIATE_TEST_SUITE_P(Runs, SteppedClock, ::testing::ValuesIn(runs),
                         [](const ::testing::TestParamInfo<Run>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test_support
