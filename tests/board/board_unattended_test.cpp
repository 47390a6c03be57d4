// The real board left alone for days, as a watchdog restarts it: a window manager that was killed
// before it started or while it runs, its window destroyed by another client, a -geometry off the
// screen with no manager to bring it back, and its own clock at the ends of its range.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_window_fixture.h"
#include "tests/support/manager_home.h"

namespace test_support {
namespace {

constexpr std::uint32_t white = board_white;

std::string clock_date(XClient& client, XWindow window) { return read_text(client.capture(window), 1, 70, 10, white); }
std::string clock_time(XClient& client, XWindow window) { return read_text(client.capture(window), 2, 70, 8, white); }

// Waits until the board's clock lines read `date` and `time`; false on timeout.
::testing::AssertionResult clock_reads(XClient& client, XWindow window, const std::string& date,
                                       const std::string& time) {
  std::string shown;
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    shown = clock_date(client, window) + " " + clock_time(client, window);
    if (shown == date + " " + time) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the clock lines read " << shown << ", never " << date << " " << time;
}

::testing::AssertionResult wholly_on_screen(XClient& client, XWindow window) {
  const WindowGeometry at = client.geometry(window), screen = client.screen_size();
  if (at.x >= 0 && at.y >= 0 && at.x + at.width <= screen.width && at.y + at.height <= screen.height)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << at.width << " x " << at.height << " at (" << at.x << ", " << at.y
                                       << ") on a screen of " << screen.width << " x " << screen.height;
}

class UnattendedBoard : public BoardWindowTest {
 protected:
  // The board on the real clock, in `zone`, with `options`, shown at its size.
  void start_with(const std::vector<std::string>& options, const std::string& zone = "UTC") {
    std::vector<std::string> command{ELECTION_BOARD};
    command.insert(command.end(), options.begin(), options.end());
    process = std::make_unique<ChildProcess>(command, std::vector<std::string>{"TZ=" + zone});
    wait_until_shown();
  }
  void stop() {
    process.reset();
    if (window != 0) client.window_gone(window, 3s);
    window = 0;
  }
  // The manager goes as one killed goes, leaving its check and what it supports on the root window.
  void kill_manager(std::unique_ptr<ChildProcess>& manager) {
    kill(manager->pid(), SIGKILL);  // not asked to end, as the fixture would
    manager.reset();
    ASSERT_TRUE(client.wait_for_no_window_manager(5s, false));
    ASSERT_FALSE(client.atom_names(client.root_window(), "_NET_SUPPORTED").empty()) << "nothing was left behind";
  }
};

// A manager that has gone is no manager: the board opens at (0, 0), draws, and ends as it should, also
// when the manager is killed while the board runs, and full screen then covers the screen itself.
TEST_F(UnattendedBoard, AWindowManagerKilledBeforeOrWhileItRunsLeavesItWhollyOnTheScreenAndEndingAsItShould) {
  ManagerHome home;
  struct Case {
    const char* name;
    std::vector<std::string> manager;
    bool killed_while_running;
  };
  const Case cases[] = {
      {"openbox killed before the start", {"openbox", "--sm-disable"}, false},
      {"i3 killed before the start", {"i3", "-c", home.path() + "/i3.conf"}, false},
      {"openbox killed while it runs", {"openbox", "--sm-disable"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = std::make_unique<ChildProcess>(c.manager, home.environment());
    ASSERT_TRUE(client.wait_for_window_manager_ready());
    if (!c.killed_while_running) kill_manager(manager);
    start("2000-11-26 22:30:00");
    if (c.killed_while_running) {
      kill_manager(manager);
      const std::string before = clock_time(client, window);
      EXPECT_TRUE(client.wait_until_shown(
          window, [&](const Image& image) { return read_text(image, 2, 70, 8, white) != before; }, 10s))
          << "the board stands at " << before;
      focus();
      client.type_key("Return", {"Alt_L"});
      EXPECT_TRUE(client.wait_for_size(window, 1920, 1080));
      const WindowGeometry full = client.geometry(window);
      EXPECT_EQ(full.x, 0);
      EXPECT_EQ(full.y, 0);
      for (int i = 0; i < 4; ++i) client.type_key("Return", {"Alt_L"});
      EXPECT_TRUE(client.wait_for_size(window, 640, 480));
      EXPECT_TRUE(wait_until_board_placed(client, window));
    } else {
      const WindowGeometry at = client.geometry(window);
      EXPECT_EQ(at.x, 0);
      EXPECT_EQ(at.y, 0);
    }
    EXPECT_TRUE(wholly_on_screen(client, window));
    focus();
    end_with_exclamation_and_a_key();
    stop();
  }
}

// Another client destroys the window: the run ends as after a close request, every time, also where
// the window thread sleeps between events (power saving).
TEST_F(UnattendedBoard, ItsWindowDestroyedByAnotherClientEndsItWithStatusZero) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    start("2000-11-26 22:30:00", i % 2 == 1 ? std::vector<std::string>{"--power-save"} : std::vector<std::string>{});
    client.destroy_window(window);
    const auto status = process->wait_exit(time_to_end);
    ASSERT_TRUE(status) << "still running after its window was destroyed";
    EXPECT_EQ(*status, 0) << process->standard_error();
    window = 0;
    process.reset();
  }
}

// With no manager, a -geometry off the screen partly or wholly puts the board where it lies wholly
// on it, as near as the screen allows; a negative offset counts from the screen's far edge.
TEST_F(UnattendedBoard, AGeometryOffTheScreenWithoutAManagerPutsItWhollyOnTheScreen) {
  struct Case {
    const char* geometry;
    int x, y;
  };
  const Case cases[] = {
      {"-0-0", 1280, 600},
      {"+0-0", 0, 600},
      {"+2000+2000", 1280, 600},
      {"99999x99999+99999+99999", 1280, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    start_with({"-geometry", c.geometry});
    const WindowGeometry at = client.geometry(window);
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
    EXPECT_TRUE(wholly_on_screen(client, window));
    stop();
  }
}

// The board's own clock has no forbidden second: it passes the second before the epoch in any zone
// with no error report, starts on it, and holds at the last second of year 9999.
TEST_F(UnattendedBoard, ItsOwnClockPassesTheSecondBeforeTheEpochAndHoldsAtTheEndOfYear9999) {
  struct Case {
    const char* zone;
    const char* at;
    const char* date;
    const char* time;  // what the clock lines come to
    bool holds;        // and stay at
  };
  const Case cases[] = {
      {"UTC", "1969-12-31 23:59:57", "01-01-1970", "00:00:02", false},
      {"UTC", "1969-12-31 23:59:59", "01-01-1970", "00:00:02", false},
      {"Europe/Bucharest", "1970-01-01 01:59:59", "01-01-1970", "02:00:02", false},
      {"UTC", "9999-12-31 23:59:58", "12-31-9999", "23:59:59", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.at);
    start_with({"--at", c.at, "--speed", "2"}, c.zone);
    EXPECT_TRUE(clock_reads(client, window, c.date, c.time));
    // Two seconds of the board's clock.
    EXPECT_FALSE(client.find_window("Unhandled Error #5", 1s)) << "an error report holds the board";
    if (c.holds) {
      EXPECT_EQ(clock_date(client, window), c.date);
      EXPECT_EQ(clock_time(client, window), c.time);
    }
    stop();
  }
}

}  // namespace
}  // namespace test_support
