// The host against a real X server (Xvfb, started here) with real freeglut and Mesa GL: the window,
// its pixels, the close request, the error report and the statuses the process ends with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screen/text_print.h"
#include "tests/host/program_window.h"
#include "tests/host/test_picture.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_server_environment.h"

namespace {

using namespace test_support;

TEST_F(ProgramInWindow, OpensAsUntitledAt640x400AndTakesTheSurfaceSizeOnItsFirstFrame) {
  start("script");
  EXPECT_TRUE(client.wait_for_size(window, 640, 400));
  run("mode");
  EXPECT_TRUE(client.wait_for_size(window, 640, 480));
  // Without a window manager nothing places the window: it must still lie wholly on the screen.
  const WindowGeometry at = client.geometry(window);
  EXPECT_GE(at.x, 0);
  EXPECT_GE(at.y, 0);
}

TEST_P(ProgramInWindowEitherWay, ShowsEverySurfacePixelThroughThePaletteAndFollowsAPaletteChangeAlone) {
  start("script");
  run("mode");
  run("picture");
  draw_test_picture(screen);
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "picture"));

  // Index 3 becomes red 63, green 32, blue 0: no pixel changes, the frame must.
  run("palette 3 " + std::to_string(63 + 256 * 32));
  set_palette(screen, 3, 63 + 256 * 32);
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "palette"));
}

// The window draws only when its picture changes: what the display loses meanwhile (uncovered, mapped
// again, back from full screen, and while paused) it draws again, every pixel.
TEST_P(ProgramInWindowEitherWay, EveryPixelComesBackWhereverTheDisplayLostIt) {
  start("script");
  run("mode");
  run("picture");
  draw_test_picture(screen);
  const Image expected = expected_image(screen);
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  ASSERT_TRUE(window_shows(client, window, expected, "before"));
  const auto covered_and_uncovered = [&](const std::string& name) {
    const XWindow cover = client.cover(window, 0x00FF00);
    EXPECT_TRUE(
        client.wait_until_shown(window, [&](const Image& image) { return !first_difference(image, expected).empty(); }))
        << name << ": the window is not covered";
    client.destroy_window(cover);
    return window_shows(client, window, expected, name);
  };
  EXPECT_TRUE(covered_and_uncovered("uncovered"));

  client.unmap_and_map(window);
  ASSERT_TRUE(client.find_window("Untitled"));
  EXPECT_TRUE(window_shows(client, window, expected, "mapped-again"));

  client.set_input_focus(window);
  ASSERT_TRUE(client.wait_for_focus(window));
  const WindowGeometry screen_size = client.screen_size();
  client.type_key("Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, screen_size.width, screen_size.height));
  for (int press = 0; press < 4; ++press) client.type_key("Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  EXPECT_TRUE(window_shows(client, window, expected, "back-from-full-screen"));

  // Paused, the window holds its picture; uncovered, that picture comes back.
  client.type_key("Pause");
  EXPECT_TRUE(covered_and_uncovered("uncovered-while-paused"));
}

// How soon it ends is measured by ./dev bench; here it must end, at the end of a statement, with 0.
TEST_P(ProgramInWindowEitherWay, CloseRequestWhileStatementsRunEndsTheProcessWithStatusZero) {
  start("forever");
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  client.send_close_request(window);
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status) << "still running 5 s after the close request";
  EXPECT_EQ(*status, 0) << process->standard_error();
}

// The scenario also run with the host built for ThreadSanitizer, which slows the process down: draw,
// frames, a palette change, the close request.
TEST_P(ProgramInWindowEitherWay, DrawsShowsAndEndsOnTheCloseRequest) {
  start("script");
  run("mode");
  run("picture");
  draw_test_picture(screen);
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "scenario"));
  run("palette 0 " + std::to_string(10 + 256 * 20 + 65536 * 30));
  set_palette(screen, 0, 10 + 256 * 20 + 65536 * 30);
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "scenario-palette"));
  client.send_close_request(window);
  const auto status = process->wait_exit(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << process->standard_error();
}

// Full screen holds off the screen saver (and with it the display's power saving); the window gives
// them back. The server's saver comes on after a second without input.
TEST_F(ProgramInWindow, FullScreenHoldsOffTheScreenSaverAndTheWindowGivesItBack) {
  start("script");
  run("mode");
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  client.set_input_focus(window);
  ASSERT_TRUE(client.wait_for_focus(window));
  client.set_screen_saver_timeout(1);
  const auto saver_comes_on = [&] { return wait_until([&] { return client.screen_saver_state() == "on"; }, 10s); };
  EXPECT_TRUE(saver_comes_on()) << "in the window";

  client.type_key("Return", {"Alt_L"});
  const WindowGeometry screen_size = client.screen_size();
  ASSERT_TRUE(client.wait_for_size(window, screen_size.width, screen_size.height));
  // The saver was held off before the window grew; after three times its timeout it is still off.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(client.screen_saver_state(), "off") << "in full screen";

  for (int press = 0; press < 4; ++press) client.type_key("Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  EXPECT_TRUE(saver_comes_on()) << "back in the window";
  client.set_screen_saver_timeout(0);
  EXPECT_EQ(client.window_class(window), std::string("election-board\0election-board\0", 30));
}

class ErrorReport : public ProgramInWindow {
 protected:
  // Raises two errors in the statement of line 22 and waits for the report of the first.
  XWindow raise_and_wait_for_report() {
    start("script");
    run("mode");
    process->write_line("error 22");
    const auto box = client.find_window("Unhandled Error #5");
    EXPECT_TRUE(box);
    if (!box) return 0;
    // It takes the focus, so it can be answered from the keyboard at once.
    client.wait_for_focus(*box);
    EXPECT_EQ(client.input_focus(), *box);
    return *box;
  }
};

TEST_F(ErrorReport, ShowsTitleAndThreeLinesOwnedByTheWindowAndYesGoesOnWithTheNextStatement) {
  const XWindow box = raise_and_wait_for_report();
  ASSERT_NE(box, 0u);
  EXPECT_EQ(client.text_property(box, "MESSAGE_BOX_TEXT"),
            "Line: 22 (in main module)\nIllegal function call\nContinue?");
  EXPECT_EQ(client.transient_owner(box), window);

  client.type_key("y");
  EXPECT_TRUE(process->wait_for_line("continued after line 22"));
  EXPECT_TRUE(client.window_gone(box, 5s));
  // The rest of the failed statement drew nothing; the next one printed.
  locate_cursor(screen, 2, 1);
  print_text(screen, "continued", false);
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "continued"));
  EXPECT_FALSE(process->wait_exit(100ms));
}

TEST_F(ErrorReport, AnswersFromTheKeyboardAndTheMouse) {
  struct Answer {
    const char* how;
    const char* key;  // nullptr: click the button
    bool goes_on;
  };
  // The buttons of a 280-pixel-wide box: Yes and No, 88 x 28 with 12 between, centred, 20 above the bottom.
  const Answer answers[] = {{"Return on the focused Yes", "Return", true},
                            {"N", "n", false},
                            {"Escape", "Escape", false},
                            {"a click on No", nullptr, false}};
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.how);
    const XWindow box = raise_and_wait_for_report();
    ASSERT_NE(box, 0u);
    if (answer.key != nullptr) {
      client.type_key(answer.key);
    } else {
      const WindowGeometry size = client.geometry(box);
      client.click(box, size.width / 2 + 6 + 44, size.height - 20 - 14);
    }
    if (answer.goes_on) {
      EXPECT_TRUE(process->wait_for_line("continued after line 22"));
      EXPECT_FALSE(process->wait_exit(100ms));
    } else {
      const auto status = process->wait_exit(5s);
      ASSERT_TRUE(status);
      EXPECT_EQ(*status, 0);
    }
    process.reset();
    ASSERT_TRUE(client.window_gone(window, 5s));
  }
}

TEST_F(ProgramInWindow, RunningOutOfMemoryIsReportedAndEndsWithStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator ends the process itself when operator new cannot be met";
#endif
  start("script");
  run("mode");
  process->write_line("eat");
  const auto box = client.find_window("Critical Error #7");
  ASSERT_TRUE(box) << process->standard_error();
  EXPECT_EQ(client.text_property(*box, "MESSAGE_BOX_TEXT"), "Out of memory");
  EXPECT_EQ(client.transient_owner(*box), window);
  EXPECT_FALSE(process->wait_exit(100ms));  // waits for the answer
  client.wait_for_focus(*box);
  client.type_key("Return");
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
}

// A display of 15-bit colour, whose GL offers few modes: the window opens all the same.
TEST(DisplayOfFifteenBitColour, OpensTheWindowAllTheSame) {
  XServer fifteen_bit("1024x768x15", false);
  ChildProcess process({TEST_PROGRAMS, "script"}, {"DISPLAY=" + fifteen_bit.display_name()});
  XClient client(fifteen_bit.display_name());
  const auto window = client.find_window("Untitled");
  ASSERT_TRUE(window) << process.standard_error();
  process.write_line("mode");
  ASSERT_TRUE(process.wait_for_line("mode done"));
  EXPECT_TRUE(client.wait_for_size(*window, 640, 480));
  client.send_close_request(*window);
  const auto status = process.wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << process.standard_error();
}

TEST(DisplayGoingAway, EndsTheProcessWithStatusOneAtOnce) {
  auto server = std::make_unique<XServer>("1024x768x24", false);
  ChildProcess process({TEST_PROGRAMS, "forever"}, {"DISPLAY=" + server->display_name()});
  {
    XClient client(server->display_name());
    ASSERT_TRUE(client.find_window("Untitled"));
  }
  server.reset();
  const auto status = process.wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
}

// The display going away while an error report is open: the toolkit's connection and the report's
// both meet it, and it is said once.
TEST(DisplayGoingAway, WithAReportOpenItIsSaidOnce) {
  auto server = std::make_unique<XServer>("1024x768x24", false);
  ChildProcess process({TEST_PROGRAMS, "script"}, {"DISPLAY=" + server->display_name()});
  {
    XClient client(server->display_name());
    ASSERT_TRUE(client.find_window("Untitled"));
    process.write_line("mode");
    ASSERT_TRUE(process.wait_for_line("mode done"));
    process.write_line("error 30");
    ASSERT_TRUE(client.find_window("Unhandled Error #5"));
  }
  server.reset();
  const auto status = process.wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  const std::string err = process.standard_error();
  const std::string lost = "the connection to the X display " + std::string(":");
  const auto first = err.find(lost);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(lost, first + 1), std::string::npos) << err;
}

// Under a window manager, which places, frames and closes the window.
class UnderWindowManager : public ProgramInWindow {
 protected:
  void SetUp() override {
    window_manager = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"});
    ASSERT_TRUE(client.wait_for_window_manager_ready());
  }
  std::unique_ptr<ChildProcess> window_manager;
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(UnderWindowManager, TheWindowLiesWhollyOnTheScreenAndCanBeMovedMinimizedAndClosedButNotResized) {
  start("script");
  run("mode");
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  const WindowGeometry at = client.geometry(window), screen = client.screen_size();
  EXPECT_GE(at.x, 0);
  EXPECT_GE(at.y, 0);
  EXPECT_LE(at.x + at.width, screen.width);
  EXPECT_LE(at.y + at.height, screen.height);
  const auto actions = client.atom_names(window, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_TRUE(contains(actions, "_NET_WM_ACTION_MOVE"));
  EXPECT_TRUE(contains(actions, "_NET_WM_ACTION_MINIMIZE"));
  EXPECT_TRUE(contains(actions, "_NET_WM_ACTION_CLOSE"));
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_RESIZE"));
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));

  client.ask_window_manager_to_close(window);
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
}

TEST_F(UnderWindowManager, TheErrorReportStaysAboveWithTheProgramWindow) {
  start("script");
  run("mode");
  process->write_line("error 30");
  const auto box = client.find_window("Unhandled Error #5");
  ASSERT_TRUE(box);
  EXPECT_EQ(client.transient_owner(*box), window);
  const auto state = client.atom_names(*box, "_NET_WM_STATE");
  EXPECT_TRUE(contains(state, "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(contains(state, "_NET_WM_STATE_MODAL"));
  client.wait_for_focus(*box);
  client.type_key("y");
  EXPECT_TRUE(process->wait_for_line("continued after line 30"));
}

TEST(ProgramWithoutDisplay, EndsWithStatusOneAndTheToolkitsMessage) {
  ChildProcess process({TEST_PROGRAMS, "forever"}, {"DISPLAY=:none"});
  const auto status = process.wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_NE(process.standard_error().find("failed to open display"), std::string::npos) << process.standard_error();
}

// Help and version end at once with status 0; an unknown option or step ends with status 2 and the
// usage on the error output. None of them needs a display.
TEST(ProgramCommandLine, HelpAndVersionEndWithZeroAndABadOptionOrValueWithTwoTheUsageAndNoWindow) {
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string out, err;  // a line each must contain
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: election-board [--full-screen[=STEP]]", ""},
      {{"--version"}, 0, "election-board ", ""},
      {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"--full-screen=wide"},
       2,
       "",
       "--full-screen takes aspect, aspect-smooth, stretched, smooth or integer, not \"wide\""},
      // Bad values of the board's options: the option and what it takes, and no window (DISPLAY names
      // no display, so a program that went on to open one would end with 1).
      {{"--at", "25:00"}, 2, "", "--at takes [YYYY-MM-DD ]HH:MM[:SS], a local date and time of day, not \"25:00\""},
      {{"--at", "12:60"}, 2, "", "--at takes [YYYY-MM-DD ]HH:MM[:SS], a local date and time of day, not \"12:60\""},
      {{"--at", "2000-02-30", "20:00"}, 2, "", "--at takes [YYYY-MM-DD ]HH:MM[:SS], a local date and time of day, not"},
      {{"--at"}, 2, "", "--at takes [YYYY-MM-DD ]HH:MM[:SS], a local date and time of day, and nothing came after it"},
      {{"--speed", "0"}, 2, "", "--speed takes a decimal number from 0.1 to 3600, not \"0\""},
      {{"--speed", "-1"}, 2, "", "--speed takes a decimal number from 0.1 to 3600, not \"-1\""},
      {{"--speed", "1e9"}, 2, "", "--speed takes a decimal number from 0.1 to 3600, not \"1e9\""},
      {{"--speed", "abc"}, 2, "", "--speed takes a decimal number from 0.1 to 3600, not \"abc\""},
      {{"--scale", "-1"}, 2, "", "--scale takes a whole number from 1 to 8, or auto, not \"-1\""},
      {{"--scale", "2.5"}, 2, "", "--scale takes a whole number from 1 to 8, or auto, not \"2.5\""},
      {{"--scale", "two"}, 2, "", "--scale takes a whole number from 1 to 8, or auto, not \"two\""},
      {{"--from", "20:00"}, 2, "", "--from takes effect with --at"},
      {{"--at", "21:00", "--from", "20:60"}, 2, "", "--from takes [YYYY-MM-DD ]HH:MM[:SS], a local date"},
      // The toolkit's options without their value, before any connection opens.
      {{"-display"}, 2, "", "-display takes a display name, and nothing came after it"},
      {{"-geometry"}, 2, "", "-geometry takes [=][WIDTHxHEIGHT][{+-}X{+-}Y], and nothing came after it"},
      {{"--speed", "3600.000000000000000000000001"},
       2,
       "",
       "--speed takes a decimal number from 0.1 to 3600, not \"3600.000000000000000000000001\""},
      {{"--speed", "0.0999999999999999999999999999"},
       2,
       "",
       "--speed takes a decimal number from 0.1 to 3600, not \"0.0999999999999999999999999999\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
    std::vector<std::string> command{TEST_PROGRAMS, "forever"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    ChildProcess process(command, {"DISPLAY=:none"});
    std::string out;
    while (const auto line = process.read_line()) out += *line + "\n";
    const auto status = process.wait_exit(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, c.status);
    const std::string err = process.standard_error();
    if (c.err.empty()) {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(out, "");
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
      EXPECT_NE(err.find("Usage: election-board"), std::string::npos) << err;
    }
  }
}

// The toolkit's -display: the window and the error report both open on the display it names,
// whatever DISPLAY says.
TEST_F(ProgramInWindow, TheToolkitsDisplayOptionTakesTheWindowAndTheReportThere) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  process = std::make_unique<ChildProcess>(std::vector<std::string>{TEST_PROGRAMS, "script", "-display", display},
                                           std::vector<std::string>{"DISPLAY=:none"});
  const auto found = client.find_window("Untitled");
  ASSERT_TRUE(found) << process->standard_error();
  window = *found;
  run("mode");
  EXPECT_TRUE(client.wait_for_size(window, 640, 480));
  process->write_line("error 22");
  EXPECT_TRUE(client.find_window("Unhandled Error #5")) << process->standard_error();
}

// --full-screen starts in the step it names, the pointer hidden over the board; Alt+Enter goes on to
// the next step, and from the last back to the window, where the pointer shows again.
TEST_P(ProgramInWindowEitherWay, StartsInTheFullScreenStepItIsGivenAndAltEnterGoesOnFromThere) {
  const WindowGeometry screen_size = client.screen_size();
  const auto steps = full_screen_steps(screen, screen_size);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(steps[i].option);
    start("script", {steps[i].option});
    draw_outlined_picture();
    EXPECT_TRUE(eventually_shows(client, window, steps[i].name, steps[i].shows));
    EXPECT_TRUE(client.pointer_hidden_over(window));
    client.set_input_focus(window);
    ASSERT_TRUE(client.wait_for_focus(window));
    client.type_key("Return", {"Alt_L"});
    if (i < 3) {
      EXPECT_TRUE(eventually_shows(client, window, steps[i + 1].name, steps[i + 1].shows));
    } else {
      EXPECT_TRUE(client.wait_for_size(window, 640, 480));
      EXPECT_TRUE(window_shows(client, window, expected_image(screen), "windowed"));
      EXPECT_FALSE(client.pointer_hidden_over(window));
    }
    process.reset();
    client.window_gone(window, 3s);
  }
  // Without a step: the aspect kept.
  start("script", {"--full-screen"});
  draw_outlined_picture();
  EXPECT_TRUE(eventually_shows(client, window, steps[2].name, steps[2].shows));
}

// Saving power, a frame is built only while the program rests in its key poll: of two halves of a
// picture drawn by two statements, with a slow one between them, no capture shows one alone. At 25
// seconds a second the picture changes about 50 times a second.
TEST_F(ProgramInWindow, SavingPowerNoCaptureShowsHalfAPicture) {
  start("halves", {"--power-save", "--speed", "25"});
  ASSERT_TRUE(process->wait_for_line("ready"));
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  int captures = 0, changes = 0;
  std::uint32_t last = 0;
  for (const auto deadline = Clock::now() + 4s; Clock::now() < deadline || captures < 100; ++captures) {
    const Image image = client.capture(window);
    const std::uint32_t left = image.at(100, 240), right = image.at(540, 240);
    ASSERT_EQ(left, right) << "capture " << captures << " shows half a picture";
    changes += left != last ? 1 : 0;
    last = left;
  }
  EXPECT_GT(changes, 10) << "the picture hardly changed in " << captures << " captures: too little was seen";
}

INSTANTIATE_TEST_SUITE_P(Pacing, ProgramInWindowEitherWay, ::testing::Bool(), pacing_name);

}  // namespace
