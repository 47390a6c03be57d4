// The program under real window managers, each started on the test's X server in turn: the window held
// to the frame's size, every full-screen step, the close request with and without an error report open,
// and the report keeping the focus. The managers are openbox, fluxbox and i3, or the one that
// ELECTION_DESKTOP names (./dev check-desktops runs the same checks under others that way).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/box.h"
#include "tests/host/program_window.h"
#include "tests/host/test_picture.h"
#include "tests/support/manager_home.h"
#include "tests/support/wait_until.h"

namespace test_support {
namespace {

constexpr std::uint32_t black = 0x000000;

struct Desktop {
  std::string name;
  std::vector<std::string> command;  // empty: the display's own, already running (a Wayland compositor)
  // The manager gives the window a size of its own (tiling, kiosk): the board is scaled to fit there,
  // and the place it had is the manager's to choose.
  bool imposes_size = false;
  // The state the test adds to the window and takes off again to know that the manager has dealt
  // with its requests; empty where the manager answers _NET_REQUEST_FRAME_EXTENTS instead, "none"
  // where it answers neither (then only what follows a request is checked).
  std::string sync_state;
  // The display gives the focus to windows (a headless compositor's may not): else keys are sent to
  // the window they are meant for, and what the focus does is not checked.
  bool gives_focus = true;
  // A command that writes what the screen shows, as a binary PPM, to the path after it: a Wayland
  // compositor's own picture (grim -t ppm), where the X server's stacking order is not what is shown.
  // Empty: the X stacking order tells what is above.
  std::string screenshot;
  // A command that tiles the board's window, on a tiling manager; empty where there is none.
  std::string tile_command = "";
};

// A binary PPM of 8-bit samples as grim writes it; nothing for anything else.
std::optional<Image> read_ppm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  if (!(file >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
    return std::nullopt;
  file.get();  // the one white-space character before the samples
  std::vector<unsigned char> samples(static_cast<std::size_t>(width) * height * 3);
  if (!file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size())))
    return std::nullopt;
  Image image;
  image.width = width;
  image.height = height;
  for (std::size_t i = 0; i < samples.size(); i += 3)
    image.pixels.push_back(std::uint32_t{samples[i]} << 16 | std::uint32_t{samples[i + 1]} << 8 | samples[i + 2]);
  return image;
}

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<Desktop> desktops() {
  if (const std::string named = environment("ELECTION_DESKTOP"); !named.empty()) {
    Desktop desktop{named,
                    {},
                    environment("ELECTION_DESKTOP_IMPOSES_SIZE") == "1",
                    environment("ELECTION_DESKTOP_SYNC_STATE"),
                    environment("ELECTION_DESKTOP_GIVES_FOCUS") != "0",
                    environment("ELECTION_DESKTOP_SCREENSHOT"),
                    environment("ELECTION_DESKTOP_TILE_COMMAND")};
    if (const std::string command = environment("ELECTION_DESKTOP_COMMAND"); !command.empty())
      desktop.command = {"sh", "-c", "exec " + command};
    return {desktop};
  }
  return {{"openbox", {"openbox", "--sm-disable"}, false, "", true, ""},
          {"fluxbox", {"fluxbox"}, false, "_NET_WM_STATE_STICKY", true, ""},
          // i3 floats a window of a fixed size, as it meets the board's.
          {"i3",
           {"i3", "-c", "I3_CONFIGURATION"},
           false,
           "",
           true,
           "",
           "i3-msg -q '[title=\"^Untitled$\"] floating disable'"}};
}

// Every pixel within `reach` of (x, y) has its colour.
bool uniform_around(const Image& frame, int x, int y, int reach) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (frame.at(x + dx, y + dy) != frame.at(x, y)) return false;
  return true;
}

// The frame scaled to fit the window with its aspect kept, centred, black beside it: each frame pixel
// whose neighbours share its colour shows at the centre of the pixels it covers (or, scaled down, at
// the pixel that covers it, which samples one of those neighbours).
::testing::AssertionResult scaled_to_fit(const Image& window, const Image& frame) {
  // Caught as the manager changes its size, the window may have none.
  if (window.width <= 0 || window.height <= 0) return ::testing::AssertionFailure() << "the window has no pixels";
  const double scale =
      std::min(static_cast<double>(window.width) / frame.width, static_cast<double>(window.height) / frame.height);
  const double left = (window.width - frame.width * scale) / 2, top = (window.height - frame.height * scale) / 2;
  const int reach = 1 + static_cast<int>(std::ceil(1 / scale));
  for (int y = reach; y < frame.height - reach; y += 7) {
    for (int x = reach; x < frame.width - reach; x += 7) {
      const std::uint32_t colour = frame.at(x, y);
      if (!uniform_around(frame, x, y, reach)) continue;
      const int wx = static_cast<int>(left + (x + 0.5) * scale), wy = static_cast<int>(top + (y + 0.5) * scale);
      if (window.at(wx, wy) != colour) {
        char where[160];
        std::snprintf(where, sizeof where, "frame pixel (%d, %d) %06X shows at (%d, %d) of %dx%d as %06X", x, y, colour,
                      wx, wy, window.width, window.height, window.at(wx, wy));
        return ::testing::AssertionFailure() << where;
      }
    }
  }
  const int bar = static_cast<int>(left) - 1, band = static_cast<int>(top) - 1;
  for (int y = 0; y < window.height; y += 5)
    for (int x = 0; x < bar; x += 5)
      if (window.at(x, y) != black || window.at(window.width - 1 - x, y) != black)
        return ::testing::AssertionFailure() << "the sides are not black at x " << x << ", y " << y;
  for (int y = 0; y < band; y += 5)
    for (int x = 0; x < window.width; x += 5)
      if (window.at(x, y) != black || window.at(x, window.height - 1 - y) != black)
        return ::testing::AssertionFailure() << "the bands are not black at x " << x << ", y " << y;
  return ::testing::AssertionSuccess();
}

class OnDesktop : public ProgramInWindow, public ::testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    const Desktop& desktop = GetParam();
    if (!desktop.command.empty()) {
      std::vector<std::string> command = desktop.command;
      for (auto& word : command)
        if (word == "I3_CONFIGURATION") word = home.path() + "/i3.conf";
      // The manager of the test before may still be going.
      ASSERT_TRUE(client.wait_for_no_window_manager());
      manager = std::make_unique<ChildProcess>(command, home.environment(), "", true);
      ASSERT_TRUE(client.wait_for_window_manager_ready()) << desktop.name << " did not start";
    }
    start("script");
    if (HasFatalFailure()) {
      if (manager) ADD_FAILURE() << desktop.name << " wrote: " << manager->standard_error();
      return;
    }
    draw_outlined_picture();
    ASSERT_TRUE(shows_the_frame("start"));
    if (GetParam().gives_focus) {
      client.set_input_focus(window);
      ASSERT_TRUE(client.wait_for_focus(window));
    }
  }

  // A key typed into `target`, as a person types it where the display gives it the focus.
  void type(XWindow target, const std::string& key, const std::vector<std::string>& modifiers = {}) {
    if (GetParam().gives_focus)
      client.type_key(key, modifiers);
    else
      client.send_key(target, key, modifiers);
  }

  // The window manager's close, as its close button or a task bar asks for it; where it offers no
  // such request, its close request straight to the window.
  // As the desktop's own means close it where it names one (a compositor's command, say), else as a
  // task bar does, or as a window manager's close button does.
  void close_window() {
    if (const std::string command = environment("ELECTION_DESKTOP_CLOSE_COMMAND"); !command.empty()) {
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      return;
    }
    const auto supported = client.atom_names(client.root_window(), "_NET_SUPPORTED");
    if (std::find(supported.begin(), supported.end(), "_NET_CLOSE_WINDOW") != supported.end())
      client.ask_window_manager_to_close(window);
    else
      client.send_close_request(window);
  }

  // In a window: the frame 1:1 in a window of its size, or scaled to fit where the manager imposes
  // another size.
  ::testing::AssertionResult shows_the_frame(const std::string& name) {
    if (GetParam().imposes_size) return shows_the_frame_scaled(name);
    if (!client.wait_for_size(window, 640, 480)) {
      const WindowGeometry size = client.geometry(window);
      return ::testing::AssertionFailure() << "the window is " << size.width << "x" << size.height;
    }
    return window_shows(client, window, expected_image(screen), name);
  }

  // The frame scaled to fit a window the manager gave a size of its own.
  ::testing::AssertionResult shows_the_frame_scaled(const std::string& name) {
    const Image frame = expected_image(screen);
    return eventually_shows(
        client, window, name, [&](const Image& image) { return static_cast<bool>(scaled_to_fit(image, frame)); },
        [&](const Image& image) { return std::string(scaled_to_fit(image, frame).message()); });
  }

  std::string placed_at() {
    const WindowGeometry at = client.geometry(window);
    return "the window is " + std::to_string(at.width) + "x" + std::to_string(at.height) + " at (" +
           std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
  }

  void wait_for_manager() {
    const std::string& state = GetParam().sync_state;
    if (state == "none") return;
    EXPECT_TRUE(state.empty() ? client.sync_with_window_manager()
                              : client.sync_with_window_manager_by_state(window, state))
        << "no answer from the manager";
  }

  XWindow raise_report(int line) {
    process->write_line("error " + std::to_string(line));
    const auto box = client.find_window("Unhandled Error #5");
    EXPECT_TRUE(box);
    if (!box) return 0;
    if (GetParam().gives_focus) {
      EXPECT_TRUE(client.wait_for_focus(*box)) << "the report has not the focus: " << client.input_focus()
                                               << " has it (the board " << window << ", the report " << *box << ")";
    }
    return *box;
  }

  ManagerHome home;
  std::unique_ptr<ChildProcess> manager;
};

TEST_P(OnDesktop, HoldsItsSizeAgainstAMaximiseAndAResize) {
  const auto limits = client.size_limits(window);
  EXPECT_EQ(limits.min_width, 640);
  EXPECT_EQ(limits.min_height, 480);
  EXPECT_EQ(limits.max_width, 640);
  EXPECT_EQ(limits.max_height, 480);
  EXPECT_EQ(client.window_class(window), std::string("election-board\0election-board\0", 30));

  client.ask_to_maximize(window);
  wait_for_manager();
  EXPECT_TRUE(shows_the_frame("after-maximise"));
  client.ask_to_resize(window, 1000, 700);
  wait_for_manager();
  EXPECT_TRUE(shows_the_frame("after-resize"));
}

// The manager met the window with its fixed size already set: where it says what it offers for the
// window, resizing and maximising are not among it, and closing is.
TEST_P(OnDesktop, TheManagerOffersNoResizingOrMaximising) {
  const std::vector<std::string> actions = client.atom_names(window, "_NET_WM_ALLOWED_ACTIONS");
  if (actions.empty()) GTEST_SKIP() << GetParam().name << " does not say what it offers";
  const auto offers = [&](const char* action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  };
  EXPECT_FALSE(offers("_NET_WM_ACTION_RESIZE"));
  EXPECT_FALSE(offers("_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(offers("_NET_WM_ACTION_MAXIMIZE_VERT"));
  EXPECT_TRUE(offers("_NET_WM_ACTION_CLOSE"));
}

TEST_P(OnDesktop, StepsThroughEveryFullScreenStepAndBackToWhereItWas) {
  const WindowGeometry before = client.geometry(window), screen_size = client.screen_size();
  for (const FullScreenStep& step : full_screen_steps(screen, client.monitor_of(window))) {
    SCOPED_TRACE(step.name);
    type(window, "Return", {"Alt_L"});
    EXPECT_TRUE(eventually_shows(client, window, step.name, step.shows)) << placed_at();
  }
  type(window, "Return", {"Alt_L"});
  EXPECT_TRUE(shows_the_frame("windowed-again"));
  if (!GetParam().imposes_size) {
    // Back at its place and at its own size: a floating window comes back floating, not tiled.
    const WindowGeometry after = client.geometry(window);
    EXPECT_EQ(after.x, before.x) << placed_at();
    EXPECT_EQ(after.y, before.y) << placed_at();
    EXPECT_EQ(after.width, before.width) << placed_at();
    EXPECT_EQ(after.height, before.height) << placed_at();
    EXPECT_GE(after.x, 0);
    EXPECT_GE(after.y, 0);
    EXPECT_LE(after.x + after.width, screen_size.width);
    EXPECT_LE(after.y + after.height, screen_size.height);
  }
}

// A tiling manager's user may tile the board, which then takes the tile's size; after full screen it
// gets that tile back. Where the desktop names a command that tiles the window (i3's and sway's own).
TEST_P(OnDesktop, TiledAfterFullScreenItGetsItsTileBack) {
  const std::string& tile = GetParam().tile_command;
  if (tile.empty()) GTEST_SKIP() << GetParam().name << " has no command that tiles a window";
  ASSERT_EQ(std::system(tile.c_str()), 0) << tile;
  WindowGeometry tiled;
  for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    tiled = client.geometry(window);
    if (tiled.width != 640 || tiled.height != 480) break;
  }
  ASSERT_TRUE(tiled.width != 640 || tiled.height != 480) << "not tiled: " << placed_at();
  EXPECT_TRUE(shows_the_frame_scaled("tiled"));
  const WindowGeometry monitor = client.monitor_of(window);
  type(window, "Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, monitor.width, monitor.height)) << placed_at();
  for (int press = 0; press < 4; ++press) type(window, "Return", {"Alt_L"});
  EXPECT_TRUE(client.wait_for_size(window, tiled.width, tiled.height)) << placed_at();
  EXPECT_TRUE(shows_the_frame_scaled("tiled-again"));
  const WindowGeometry after = client.geometry(window);
  EXPECT_EQ(after.x, tiled.x) << placed_at();
  EXPECT_EQ(after.y, tiled.y) << placed_at();
}

TEST_P(OnDesktop, CloseRequestEndsItWithStatusZero) {
  close_window();
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status) << "still running 5 s after the close request";
  EXPECT_EQ(*status, 0) << process->standard_error();
}

// Closing the window answers an open report: the program ends at once, and the report goes with it.
TEST_P(OnDesktop, CloseRequestWithTheReportOpenEndsItWithStatusZero) {
  const XWindow box = raise_report(22);
  ASSERT_NE(box, 0u);
  const auto asked = Clock::now();
  close_window();
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status) << "still running 5 s after the close request";
  EXPECT_EQ(*status, 0) << process->standard_error();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
  RecordProperty("close_with_report_ms", static_cast<int>(took));
  EXPECT_TRUE(client.window_gone(box, 5s));
}

TEST_P(OnDesktop, TheReportKeepsTheFocusWhenTheWindowIsClicked) {
  if (!GetParam().gives_focus) GTEST_SKIP() << "the display gives no window the focus";
  const XWindow box = raise_report(30);
  ASSERT_NE(box, 0u);
  client.click(window, 320, 40);
  wait_for_manager();  // it has dealt with the click, and given the window the focus if it does
  EXPECT_TRUE(client.wait_for_focus(box)) << "the focus stayed with " << client.input_focus() << "\n"
                                          << process->standard_error();
  type(box, "Return");
  EXPECT_TRUE(process->wait_for_line("continued after line 30"));
}

TEST_P(OnDesktop, AReportRaisedInFullScreenShowsAboveTheBoardWithTheFocus) {
  const WindowGeometry monitor = client.monitor_of(window);
  type(window, "Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, monitor.width, monitor.height));
  const XWindow box = raise_report(40);
  ASSERT_NE(box, 0u);
  const std::string& screenshot = GetParam().screenshot;
  if (screenshot.empty()) {
    EXPECT_TRUE(wait_until([&] { return client.stacked_above(box, window); }, 5s)) << "the report is beneath the board";
  } else {
    // What the compositor shows where the report is, is the report.
    const WindowGeometry at = client.geometry(box);
    const std::string path = home.path() + "/screen.ppm";
    const auto report_shown = [&] {
      const Image own = client.capture(box, 10, 10, 1, 1);
      const auto shown = std::system((screenshot + " " + path).c_str()) == 0 ? read_ppm(path) : std::nullopt;
      return shown && own.pixels.size() == 1 && at.x + 10 < shown->width && at.y + 10 < shown->height &&
             shown->at(at.x + 10, at.y + 10) == own.pixels[0];
    };
    EXPECT_TRUE(wait_until(report_shown, 5s)) << "the compositor does not show the report";
  }
  type(box, "y");
  EXPECT_TRUE(process->wait_for_line("continued after line 40"));
}

// The window draws only when its picture changes: covered by another window and uncovered, it draws
// every pixel again. Where the window's own pixels do not show what is above (a compositing manager
// keeps each window's picture, as a Wayland compositor's X server does), the cover is taken away once
// the server has it.
TEST_P(OnDesktop, EveryPixelComesBackWhenTheWindowIsUncovered) {
  const Image before = client.capture(window);
  const XWindow cover = client.cover(window, 0x00FF00);
  if (GetParam().screenshot.empty() && !client.compositing_manager_running()) {
    EXPECT_TRUE(client.wait_until_shown(window, [&](const Image& image) { return image.pixels != before.pixels; }))
        << "the window is not covered";
  }
  client.destroy_window(cover);
  EXPECT_TRUE(shows_the_frame("uncovered"));
}

// Started in each full-screen step: the board fills its monitor in that step, with no pointer over it
// (where the X server shows the pointer), and Alt+Enter goes on from there.
TEST_P(OnDesktop, StartsInEachFullScreenStepItIsGivenWithThePointerHidden) {
  const auto steps = full_screen_steps(screen, client.monitor_of(window));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(steps[i].option);
    process.reset();
    ASSERT_TRUE(client.window_gone(window, 5s));
    start("script", {steps[i].option});
    draw_outlined_picture();
    EXPECT_TRUE(eventually_shows(client, window, steps[i].name, steps[i].shows)) << placed_at();
    if (GetParam().screenshot.empty()) {
      EXPECT_TRUE(client.pointer_hidden_over(window));
    }
    if (GetParam().gives_focus) {
      client.set_input_focus(window);
      EXPECT_TRUE(client.wait_for_focus(window));
    }
    type(window, "Return", {"Alt_L"});
    if (i < 3) {
      EXPECT_TRUE(eventually_shows(client, window, steps[i + 1].name, steps[i + 1].shows)) << placed_at();
    } else {
      EXPECT_TRUE(shows_the_frame("windowed-after-full-screen-start"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, OnDesktop, ::testing::ValuesIn(desktops()),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                           std::string name;
                           for (const char c : info.param.name) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace test_support
