// The real board alone on an X server, as a kiosk or a results wall runs it: no window manager, two
// monitors made with xrandr, a screen that changes its size or loses a monitor, boards kept in step by
// the wall clock, and a scale found for the screen.

#include <gtest/gtest.h>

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
      {{"--full-screen=smooth", "--monitor", "1"}, 0, 640, 300, 3},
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
  struct Case {
    std::string name;
    std::vector<std::string> manager;
  };
  std::vector<Case> cases = {
      {"openbox", {"openbox", "--sm-disable"}},
      {"i3", {"i3", "-c", home.path() + "/i3.conf"}},
  };
  if (const char* command = std::getenv("ELECTION_DESKTOP_COMMAND"); command != nullptr && *command != '\0')
    cases = {{std::getenv("ELECTION_DESKTOP") != nullptr ? std::getenv("ELECTION_DESKTOP") : command,
              {"sh", "-c", std::string("exec ") + command}}};
  for (const Case& c : cases) {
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
  for (const char* choice : {"middle", "3", "0"}) {
    SCOPED_TRACE(choice);
    ChildProcess board({ELECTION_BOARD, "--monitor", choice}, {"DISPLAY=" + server->display_name()});
    const auto status = board.wait_exit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
    EXPECT_NE(board.standard_error().find("--monitor: there is no monitor \"" + std::string(choice) +
                                          "\"; the monitors are 1 \"left\" 1920x1080+0+0, 2 \"right\" "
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

  // One grab of both. Their pictures may be a frame apart, so a grab may straddle a second's turn; but
  // some grab shows both at the same second, and none more than a second apart.
  bool same_second = false;
  std::string last;
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline && !same_second;
       std::this_thread::sleep_for(50ms)) {
    const Image both = client->capture(client->root_window(), 0, 0, 1340, 480);
    const std::string left = read_text(crop(both, 0, 0, 640, 480), 2, 70, 8, white);
    const std::string right = read_text(crop(both, 700, 0, 640, 480), 2, 70, 8, white);
    last = left + " beside " + right;
    ASSERT_LE(std::abs(seconds_of_day(left) - seconds_of_day(right)), 1) << last;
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
