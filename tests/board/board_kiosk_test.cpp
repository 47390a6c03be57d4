// The real board alone on an X server, as a kiosk or a results wall runs it: no window manager, two
// monitors made with xrandr, a screen that changes its size or loses a monitor, boards kept in step by
// the wall clock, and a scale found for the screen.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

std::string describe(const WindowGeometry& at) {
  return std::to_string(at.width) + " x " + std::to_string(at.height) + " at (" + std::to_string(at.x) + ", " +
         std::to_string(at.y) + ")";
}

// The rectangle of an image `width` x `height` from (x, y).
Image crop(const Image& image, int x, int y, int width, int height) {
  Image cut;
  cut.width = width;
  cut.height = height;
  cut.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      cut.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
          image.at(x + column, y + row);
  return cut;
}

// A local time in UTC, `offset` seconds from now, as --at and --from take it.
std::string utc_moment(std::int64_t offset) {
  const std::time_t when = std::time(nullptr) + offset;
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

int seconds_of_day(const std::string& time) {
  int hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(time.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3) return -1;
  return hours * 3600 + minutes * 60 + seconds;
}

// An X server of its own at `size`, with no window manager unless a test starts one, and the boards a
// test starts on it.
class KioskBoard : public ::testing::Test {
 protected:
  void serve(const std::string& size) {
    client.reset();  // before its server goes
    server = std::make_unique<XServer>(size + "x24", false);
    client = std::make_unique<XClient>(server->display_name());
  }
  void xrandr(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xrandr"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess run(command, {"DISPLAY=" + server->display_name()});
    const auto status = run.wait_exit(10s);
    ASSERT_TRUE(status && *status == 0) << "xrandr failed: " << run.standard_error();
  }
  // Xorg with two real outputs (DUMMY0 1920 x 1080, DUMMY1 1280 x 1024 right of it); false, with the
  // reason in `why`, where it cannot be had.
  bool serve_two_outputs(std::string& why) {
    client.reset();
    server = XServer::two_outputs(why);
    if (server) client = std::make_unique<XClient>(server->display_name());
    return server != nullptr;
  }
  // The manager of a case: none, or one started in a process group of its own and ready.
  std::unique_ptr<ChildProcess> start_manager(const std::vector<std::string>& command, const ManagerHome& home) {
    if (command.empty()) return nullptr;
    auto manager =
        std::make_unique<ChildProcess>(command, home.environment({"DISPLAY=" + server->display_name()}), "", true);
    EXPECT_TRUE(client->wait_for_window_manager_ready());
    return manager;
  }
  // Two monitors of 1920 x 1080 side by side on a screen of 3840 x 1080.
  void two_monitors() {
    xrandr({"--setmonitor", "left", "1920/508x1080/286+0+0", "screen"});
    xrandr({"--setmonitor", "right", "1920/508x1080/286+1920+0", "none"});
  }
  // The board on the real clock, in UTC, with `options`; its window once it is shown.
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& options, XWindow& window,
                                      XWindow other_than = 0) {
    std::vector<std::string> command{ELECTION_BOARD};
    command.insert(command.end(), options.begin(), options.end());
    auto board = std::make_unique<ChildProcess>(
        command, std::vector<std::string>{"DISPLAY=" + server->display_name(), "TZ=UTC"});
    const auto found = client->find_window("Untitled", 5s, other_than);
    EXPECT_TRUE(found) << board->standard_error();
    window = found.value_or(0);
    return board;
  }
  void start(const std::vector<std::string>& options) { process = start(options, window); }
  void stop() {
    process.reset();
    if (window != 0) client->window_gone(window, 3s);
    window = 0;
  }
  ::testing::AssertionResult lies_at(int x, int y, int width, int height, std::chrono::milliseconds timeout = 5s) {
    WindowGeometry at;
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      at = client->geometry(window);
      if (at.x == x && at.y == y && at.width == width && at.height == height) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window is " << describe(at) << ", not "
                                         << describe(WindowGeometry{x, y, width, height});
  }
  void alt_enter(int times = 1) {
    client->set_input_focus(window);
    ASSERT_TRUE(client->wait_for_focus(window));
    for (int press = 0; press < times; ++press) client->type_key("Return", {"Alt_L"});
  }
  // The board's own size, placed for its screen: the title on row 1 and a blank bottom row.
  bool shows_the_board() { return wait_until_board_placed(*client, window); }
  void TearDown() override { stop(); }

  std::unique_ptr<XServer> server;
  std::unique_ptr<XClient> client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
};

// Full screen fills the one monitor the window is on, or the one --monitor chose by name or number, at
// every step, and the window comes back exactly where it was.
TEST_F(KioskBoard, OnTwoMonitorsFullScreenFillsOneAndTheWindowComesBackWhereItWas) {
  serve("3840x1080");
  two_monitors();
  struct Case {
    std::vector<std::string> options;
    int x;            // the monitor filled
    int window_x, y;  // the window's place before and after
    int presses;      // Alt+Enter presses from the step it starts at to the window
  };
  const Case cases[] = {
      {{"--full-screen"}, 0, 0, 0, 2},
      {{"--full-screen=stretched", "--monitor", "right"}, 1920, 1920 + 640, 300, 4},
      {{"--full-screen=smooth", "--monitor", "0"}, 0, 640, 300, 3},
      {{"--full-screen=aspect-smooth", "-geometry", "+1920+0"}, 1920, 1920, 0, 1},
      {{"--full-screen=integer", "-geometry", "+2300+500"}, 1920, 2300, 500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + (c.options.size() > 1 ? c.options[1] + " " + c.options[2] : ""));
    start(c.options);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(lies_at(c.x, 0, 1920, 1080));
    alt_enter(c.presses);
    EXPECT_TRUE(lies_at(c.window_x, c.y, 640, 480));
    EXPECT_TRUE(shows_the_board());
    // The cycle once round, from the window: the same monitor at every step, and back to the same place.
    alt_enter();
    EXPECT_TRUE(lies_at(c.x, 0, 1920, 1080));
    alt_enter(4);
    EXPECT_TRUE(lies_at(c.window_x, c.y, 640, 480));
    stop();
  }
}

// The same under window managers that place and fill the window themselves: openbox and i3, or the
// one ELECTION_DESKTOP_COMMAND starts (./dev check-desktops names each of its managers so).
TEST_F(KioskBoard, OnTwoMonitorsAManagerIsAskedToFillTheMonitorChosen) {
  serve("3840x1080");
  two_monitors();
  ManagerHome home;
  const std::vector<ManagerCase> cases = managers_or_the_desktops({
      {"openbox", {"openbox", "--sm-disable"}},
      {"i3", {"i3", "-c", home.path() + "/i3.conf"}},
  });
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager =
        std::make_unique<ChildProcess>(c.manager, home.environment({"DISPLAY=" + server->display_name()}), "", true);
    ASSERT_TRUE(client->wait_for_window_manager_ready());
    for (const char* monitor : {"right", "left"}) {
      SCOPED_TRACE(monitor);
      start({"--full-screen", "--monitor", monitor});
      ASSERT_NE(window, 0u);
      EXPECT_TRUE(lies_at(monitor == std::string("right") ? 1920 : 0, 0, 1920, 1080, 10s));
      stop();
    }
    manager.reset();
    ASSERT_TRUE(client->wait_for_no_window_manager());
  }
}

// A monitor that is not there is the command line's fault: status 2, and the monitors there are.
TEST_F(KioskBoard, AMonitorThatIsNotThereEndsWithTwoAndTheMonitorsThereAre) {
  serve("3840x1080");
  two_monitors();
  for (const char* choice : {"middle", "2", "00"}) {
    SCOPED_TRACE(choice);
    ChildProcess board({ELECTION_BOARD, "--monitor", choice}, {"DISPLAY=" + server->display_name()});
    const auto status = board.wait_exit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
    EXPECT_NE(board.standard_error().find("--monitor: there is no monitor \"" + std::string(choice) +
                                          "\"; the monitors are 0 \"left\" 1920x1080+0+0, 1 \"right\" "
                                          "1920x1080+1920+0"),
              std::string::npos)
        << board.standard_error();
  }
}

// Without a manager the board follows the screen: a television that switches from 3840 x 2160 to
// 1920 x 1080 and back has the full-screen picture fill it again, and a scaled window take the
// largest scale that fits, saying so, and its own scale again once it fits; a monitor unplugged has
// the picture fill the first one.
TEST_F(KioskBoard, AScreenThatChangesIsFilledAgainAndAScaledWindowFitsIt) {
  serve("3840x2160");
  xrandr({"--newmode", "1920x1080", "0", "1920", "1920", "1920", "1920", "1080", "1080", "1080", "1080"});
  xrandr({"--addmode", "screen", "1920x1080"});
  const auto screen_at = [this](const std::string& mode) {
    xrandr({"--output", "screen", "--mode", mode, "--fb", mode});
  };

  start({"--full-screen"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(lies_at(0, 0, 3840, 2160));
  screen_at("1920x1080");
  EXPECT_TRUE(lies_at(0, 0, 1920, 1080));
  EXPECT_TRUE(client->wait_until_shown(window, [](const Image& image) {
    return image.width == 1920 && image.at(239, 540) == 0 && image.at(240, 540) == white &&
           image.at(1679, 540) == white && image.at(1680, 540) == 0;
  })) << "the aspect-kept picture fills the smaller screen";
  screen_at("3840x2160");
  EXPECT_TRUE(lies_at(0, 0, 3840, 2160));
  stop();

  start({"--scale", "4", "-geometry", "+1000+200"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(lies_at(1000, 200, 2560, 1920));
  screen_at("1920x1080");
  EXPECT_TRUE(lies_at(640, 120, 1280, 960)) << "scale 2, as near as lies wholly on the screen";
  EXPECT_NE(process->standard_error().find("the screen of 1920 x 1080 is too small for --scale 4; the window takes "
                                           "scale 2"),
            std::string::npos)
      << process->standard_error();
  screen_at("3840x2160");
  EXPECT_TRUE(lies_at(640, 120, 2560, 1920)) << "its own scale again";
  stop();

  xrandr({"--setmonitor", "left", "1920/508x2160/571+0+0", "screen"});
  xrandr({"--setmonitor", "right", "1920/508x2160/571+1920+0", "none"});
  start({"--full-screen", "--monitor", "right"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(lies_at(1920, 0, 1920, 2160));
  xrandr({"--delmonitor", "right"});
  EXPECT_TRUE(lies_at(0, 0, 1920, 2160)) << "the first monitor, once its own has gone";
  // A television power-cycled: the monitor asked for is the board's home, filled again once it is back.
  xrandr({"--setmonitor", "right", "1920/508x2160/571+1920+0", "none"});
  EXPECT_TRUE(lies_at(1920, 0, 1920, 2160)) << "its home again";
}

// RandR still lists a monitor that a smaller screen left outside it: a monitor is cut to the screen,
// and one wholly outside it is gone, for full screen and for --monitor alike.
TEST_F(KioskBoard, AMonitorLeftOutsideTheScreenIsGone) {
  serve("3840x1080");
  two_monitors();
  xrandr({"--newmode", "1920x1080", "0", "1920", "1920", "1920", "1920", "1080", "1080", "1080", "1080"});
  xrandr({"--addmode", "screen", "1920x1080"});
  start({"--full-screen", "--monitor", "right"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(lies_at(1920, 0, 1920, 1080));
  xrandr({"--output", "screen", "--mode", "1920x1080", "--fb", "1920x1080"});
  EXPECT_TRUE(lies_at(0, 0, 1920, 1080)) << "the monitor left on the screen";
  stop();
  ChildProcess board({ELECTION_BOARD, "--monitor", "right"}, {"DISPLAY=" + server->display_name()});
  const auto status = board.wait_exit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 2);
  EXPECT_NE(board.standard_error().find("there is no monitor \"right\"; the monitors are 0 \"left\" 1920x1080+0+0\n"),
            std::string::npos)
      << board.standard_error();
}

// On real outputs, with no manager or under one: an output switched off while the board fills it has
// the board fill the other one, and the board's home is filled again once it is switched back on.
TEST_F(KioskBoard, OnTwoOutputsOneSwitchedOffIsLeftForTheOtherAndFilledAgainWhenItIsBack) {
  std::string why;
  if (!serve_two_outputs(why)) GTEST_SKIP() << why;
  ManagerHome home;
  const std::vector<ManagerCase> cases =
      managers_or_the_desktops({{"no manager", {}}, {"openbox", {"openbox", "--sm-disable"}}});
  // The aspect-kept picture: black bars beside it on the wide output, above and below on the other.
  const auto fills_left = [](const Image& image) {
    return image.width == 1920 && image.at(239, 540) == 0 && image.at(240, 540) == white;
  };
  const auto fills_right = [](const Image& image) {
    return image.width == 1280 && image.at(0, 31) == 0 && image.at(0, 512) == white;
  };
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = start_manager(c.manager, home);
    start({"--full-screen", "--monitor", "DUMMY1"});
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(lies_at(1920, 0, 1280, 1024, 10s));
    EXPECT_TRUE(client->wait_until_shown(window, fills_right));
    xrandr({"--output", "DUMMY1", "--off"});
    EXPECT_TRUE(lies_at(0, 0, 1920, 1080, 10s)) << "the output left";
    EXPECT_TRUE(client->wait_until_shown(window, fills_left));
    xrandr({"--output", "DUMMY1", "--auto", "--right-of", "DUMMY0"});
    EXPECT_TRUE(lies_at(1920, 0, 1280, 1024, 10s)) << "its home again";
    EXPECT_TRUE(client->wait_until_shown(window, fills_right));
    stop();
    if (manager) {
      manager.reset();
      ASSERT_TRUE(client->wait_for_no_window_manager());
    }
  }
}

// Under a manager, on real outputs, every Alt+Enter step fills the monitor the window is on, and the
// window comes back to its place at its own size: a window already on the monitor is not moved before
// full screen, where a manager that keeps the frame's place (fluxbox) would restore the moved frame.
TEST_F(KioskBoard, OnTwoOutputsUnderAManagerTheCycleFillsTheWindowsMonitorAndComesBack) {
  std::string why;
  if (!serve_two_outputs(why)) GTEST_SKIP() << why;
  ManagerHome home;
  const std::vector<ManagerCase> cases =
      managers_or_the_desktops({{"openbox", {"openbox", "--sm-disable"}}, {"fluxbox", {"fluxbox"}}});
  for (const ManagerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = start_manager(c.manager, home);
    for (const char* monitor : {"DUMMY1", "0"}) {
      SCOPED_TRACE(monitor);
      const bool right = monitor == std::string("DUMMY1");
      start({"--monitor", monitor});
      ASSERT_NE(window, 0u);
      ASSERT_TRUE(client->wait_for_size(window, 640, 480));
      // Placed by now: the manager has dealt with what came before its answer (fluxbox answers only
      // a state's change, and ./dev check-desktops names the state for a manager that answers no other).
      const char* state = std::getenv("ELECTION_DESKTOP_SYNC_STATE");
      ASSERT_TRUE(state != nullptr      ? client->sync_with_window_manager_by_state(window, state)
                  : c.name == "fluxbox" ? client->sync_with_window_manager_by_state(window, "_NET_WM_STATE_STICKY")
                                        : client->sync_with_window_manager());
      const WindowGeometry place = client->geometry(window);
      alt_enter();
      for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        EXPECT_TRUE(right ? lies_at(1920, 0, 1280, 1024, 10s) : lies_at(0, 0, 1920, 1080, 10s));
        alt_enter();
      }
      EXPECT_TRUE(lies_at(place.x, place.y, 640, 480, 10s)) << "back at " << describe(place);
      EXPECT_TRUE(shows_the_board());
      stop();
    }
    manager.reset();
    ASSERT_TRUE(client->wait_for_no_window_manager());
  }
}

// A manager that ends however it ends (asked to, with SIGTERM, or killed) is no manager: the board it
// made full screen covers its monitor alone.
TEST_F(KioskBoard, AManagerThatEndsLeavesTheBoardCoveringItsMonitorAlone) {
  serve("1920x1080");
  ManagerHome home;
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    auto manager = start_manager({"openbox", "--sm-disable"}, home);
    start({"--full-screen"});
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(client->wait_for_state(window, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(lies_at(0, 0, 1920, 1080, 10s));
    kill(manager->pid(), signal);
    EXPECT_TRUE(manager->wait_exit(10s));
    ASSERT_TRUE(client->wait_for_no_window_manager(5s, false));
    EXPECT_TRUE(lies_at(0, 0, 1920, 1080, 10s)) << "covering its monitor alone";
    EXPECT_TRUE(client->wait_until_shown(window, [](const Image& image) {
      return image.width == 1920 && image.at(239, 540) == 0 && image.at(240, 540) == white;
    }));
    stop();
    manager.reset();
  }
}

// --scale auto: the largest whole scale whose window fits the screen.
TEST_F(KioskBoard, ScaleAutoTakesTheLargestThatFits) {
  struct Case {
    const char* screen;
    int width, height;
  };
  for (const Case& c : {Case{"1280x1024", 1280, 960}, Case{"3840x2160", 2560, 1920}, Case{"1024x768", 640, 480}}) {
    SCOPED_TRACE(c.screen);
    serve(c.screen);
    start({"--scale", "auto"});
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(client->wait_for_size(window, c.width, c.height)) << describe(client->geometry(window));
    EXPECT_EQ(process->standard_error(), "");
    stop();
  }
}

// On a screen smaller than the board, --scale auto says that it takes scale 1, and --full-screen=integer
// shows all of the board with its aspect kept, and says so: at a whole scale of 1 it would lose its
// edges, the title and the clock among them.
TEST_F(KioskBoard, OnAScreenSmallerThanTheBoardTheStepsThatCannotBeKeptSaySo) {
  serve("600x400");
  start({"--scale", "auto"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(client->wait_for_size(window, 640, 480));
  EXPECT_NE(process->standard_error().find(
                "--scale auto: the room of 600 x 400 on monitor \"screen\" is smaller than the board's 640 x 480; "
                "the window takes scale 1\n"),
            std::string::npos)
      << process->standard_error();
  stop();
  start({"--full-screen=integer"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(lies_at(0, 0, 600, 400));
  // 533 x 400 in the middle, from column 34: black bars of 34 and 33 columns beside it.
  Image last;
  EXPECT_TRUE(client->wait_until_shown(
      window,
      [](const Image& image) {
        return image.width == 600 && image.at(33, 200) == 0 && image.at(34, 200) == white &&
               image.at(566, 200) == white && image.at(567, 200) == 0;
      },
      5s, &last))
      << "column 34 " << std::hex << last.at(34, 200);

  EXPECT_NE(process->standard_error().find("--full-screen=integer: monitor \"screen\" of 600 x 400 is smaller than "
                                           "the board's 640 x 480; full screen keeps the board's aspect instead\n"),
            std::string::npos)
      << process->standard_error();
}

// Boards given the same --at, --from and --speed show the same second whenever each was started; a
// --from to come shows the moments before --at's.
TEST_F(KioskBoard, BoardsStartedApartWithTheSameFromShowTheSameSecond) {
  serve("1920x1080");
  const std::vector<std::string> in_step = {"--at", "2000-11-26 21:00:00", "--from", utc_moment(-600)};
  XWindow first = 0, second = 0;
  std::vector<std::string> options = in_step;
  options.insert(options.end(), {"-geometry", "+0+0"});
  auto first_board = start(options, first);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(wait_until_board_placed(*client, first));
  std::this_thread::sleep_for(2s);  // the second board starts later, on purpose
  options = in_step;
  options.insert(options.end(), {"-geometry", "+700+0"});
  auto second_board = start(options, second, first);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(wait_until_board_placed(*client, second));

  // One grab of both. Their pictures may be a frame apart, so a grab may straddle a second's turn, and
  // a board a busy machine keeps from its core for a while shows an older second meanwhile; but some
  // grab shows both at the same second, and none far apart (a --from read wrongly is minutes or hours
  // off, not seconds).
  bool same_second = false;
  std::string last;
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline && !same_second;
       std::this_thread::sleep_for(50ms)) {
    const Image both = client->capture(client->root_window(), 0, 0, 1340, 480);
    const std::string left = read_text(crop(both, 0, 0, 640, 480), 2, 70, 8, white);
    const std::string right = read_text(crop(both, 700, 0, 640, 480), 2, 70, 8, white);
    last = left + " beside " + right;
    ASSERT_LE(std::abs(seconds_of_day(left) - seconds_of_day(right)), 5) << last;
    same_second = left == right;
    EXPECT_EQ(left.substr(0, 4), "21:1") << "ten minutes after --at's moment";
  }
  EXPECT_TRUE(same_second) << last;
  first_board.reset();
  second_board.reset();
  client->window_gone(first, 3s);
  client->window_gone(second, 3s);

  start({"--at", "2000-11-26 21:00:00", "--from", utc_moment(3600), "--speed", "1"});
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(shows_the_board());
  EXPECT_EQ(read_text(client->capture(window), 2, 70, 4, white), "20:0") << "an hour before --at's moment";
}

}  // namespace
}  // namespace test_support
