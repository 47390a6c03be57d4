// The real election-board under an X server of its own, with the wall clock run from a chosen moment
// by libfaketime: what its window shows, read back from the window's pixels, and how it ends. And the
// board's options: its own clock at another moment and speed, power saving and the window's scale.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/board_icon.h"
#include "tests/board/board_figures.h"
#include "tests/board/board_window_fixture.h"
#include "tests/board/golden_picture.h"
#include "tests/support/manager_home.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_server_environment.h"

namespace test_support {
namespace {

constexpr std::uint32_t white = board_white;

class BoardInWindow : public BoardWindowTest {
 protected:
  // A frame whose figures are those of `phase_for(clock line)`: frames may show a cycle half drawn,
  // and the figures change with the second, so look again until one is whole.
  ::testing::AssertionResult shows_figures_of(float (*phase_for)(const std::string& time), ShownFigures* last) {
    return eventually_shows(
        client, window, "board_window",
        [&](const Image& image) {
          *last = read_figures(image);
          const float phase = phase_for(last->time);
          return phase >= 0 && last->figures == model_figures(phase);
        },
        [&](const Image&) {
          std::string shown;
          for (const int figure : last->figures) shown += " " + std::to_string(figure);
          return "at " + last->time + " the window shows" + shown;
        });
  }
};

TEST_F(BoardInWindow, ShowsTheFiguresOfThePhaseItsOwnClockLineShows) {
  start("2000-11-26 22:30:00");
  ShownFigures shown;
  EXPECT_TRUE(shows_figures_of(&phase_of, &shown));
  EXPECT_EQ(shown.time.substr(0, 5), "22:30") << "the clock does not run from the moment it was started at";
  if (shown.time == "22:30:00") {  // phase 9720
    EXPECT_EQ(shown.figures, (std::vector<int>{55, 7, 38, 89, 30, 68, 13, 13, 106, 24, 40, 18, 42}));
  }
  const Image image = client.capture(window);
  EXPECT_EQ(read_text(image, 1, 70, 10, white), "11-26-2000");
  EXPECT_EQ(read_row(image, 22, white), "Judete  25 / 40");
  EXPECT_EQ(read_row(image, 26, white), "  Constanta Satu-Mare Bistrita-Nasaud Neamt");
  EXPECT_EQ(read_row(image, 27, white), "");
}

// The window as a desktop lists it: its class, which the menu entry names, and the board's icon.
TEST_F(BoardInWindow, IsNamedAndDrawnAsTheDesktopListsIt) {
  start("2000-11-26 22:30:00");
  EXPECT_EQ(client.window_class(window), std::string("election-board\0election-board\0", 30));
  const std::vector<std::uint32_t> icon = board_window_icon();
  EXPECT_EQ(client.cardinals(window, "_NET_WM_ICON"), std::vector<unsigned long>(icon.begin(), icon.end()));
  EXPECT_EQ(client.text_property(window, "WM_NAME"), "Untitled");
}

// The whole Alt+Enter cycle, from the window to full screen and back: the board comes back at its
// place and at its own size, floating where it floated. The suite runs it on a bare server; ./dev
// check-desktops under each manager (ELECTION_DESKTOP_COMMAND, started here) and compositor.
TEST_F(BoardInWindow, TheAltEnterCycleComesBackAtItsPlaceAndSize) {
  if (const char* imposes = std::getenv("ELECTION_DESKTOP_IMPOSES_SIZE"); imposes != nullptr && *imposes == '1')
    GTEST_SKIP() << "the desktop gives every window a size of its own";
  ManagerHome home;
  std::unique_ptr<ChildProcess> manager;
  if (const ManagerCase desktop = managers_or_the_desktops({{"no manager", {}}}).front(); !desktop.manager.empty()) {
    manager = std::make_unique<ChildProcess>(desktop.manager, home.environment(), "", true);
    ASSERT_TRUE(client.wait_for_window_manager_ready());
  }
  start("2000-11-26 22:30:00");
  const char* sync_state = std::getenv("ELECTION_DESKTOP_SYNC_STATE");
  // Placed by now: the manager has dealt with what came before its answer.
  if (sync_state != nullptr && std::string(sync_state) != "none") {
    ASSERT_TRUE(client.sync_with_window_manager_by_state(window, sync_state));
  } else if (manager && sync_state == nullptr) {
    ASSERT_TRUE(client.sync_with_window_manager());
  }
  const bool gives_focus = std::getenv("ELECTION_DESKTOP_GIVES_FOCUS") == nullptr ||
                           std::string(std::getenv("ELECTION_DESKTOP_GIVES_FOCUS")) != "0";
  const auto alt_enter = [&] {
    if (gives_focus)
      client.type_key("Return", {"Alt_L"});
    else
      client.send_key(window, "Return", {"Alt_L"});
  };
  if (gives_focus) focus();
  const WindowGeometry before = client.geometry(window);
  const auto describe = [](const WindowGeometry& at) {
    return std::to_string(at.width) + " x " + std::to_string(at.height) + " at (" + std::to_string(at.x) + ", " +
           std::to_string(at.y) + ")";
  };
  alt_enter();
  EXPECT_TRUE(wait_until([&] { return client.geometry(window).width > before.width; }, 10s))
      << "not full screen: " << describe(client.geometry(window));
  for (int press = 0; press < 4; ++press) alt_enter();
  EXPECT_TRUE(wait_until(
      [&] {
        const WindowGeometry at = client.geometry(window);
        return at.x == before.x && at.y == before.y && at.width == 640 && at.height == 480;
      },
      10s))
      << "back at " << describe(client.geometry(window)) << ", not " << describe(before);
  EXPECT_TRUE(wait_until_board_placed(client, window));
  process.reset();
  client.window_gone(window, 3s);
}

TEST_F(BoardInWindow, StartedAtThreeShowsAllCountiesAndTheFrozenFigures) {
  start("2000-11-27 03:00:00");
  ShownFigures shown;
  EXPECT_TRUE(shows_figures_of([](const std::string&) { return 8640.0f; }, &shown));
  EXPECT_EQ(shown.figures, (std::vector<int>{38, 18, 44, 85, 20, 24, 32, 32, 102, 48, 41, 19, 40}));
  EXPECT_EQ(shown.time.substr(0, 5), "03:00");
  const Image image = client.capture(window);
  EXPECT_EQ(read_row(image, 22, white), "Judete  40 / 40");
  EXPECT_EQ(read_row(image, 23, white), "  Botosani Hunedoara Sibiu Mehedinti Mures Ialomita Arad");
  EXPECT_EQ(read_row(image, 28, white), "  Braila Bihor Isai Giurgiu Brasov");
}

TEST_F(BoardInWindow, ExclamationMarkThenAnyKeyEndsItWithStatusZero) {
  start("2000-11-26 21:00:00");
  focus();
  client.type_key("1", {"Shift_L"});
  ASSERT_TRUE(bottom_row_reads("Press any key to continue"));
  EXPECT_FALSE(process->wait_exit(300ms)) << "ended before the key";

  client.type_key("space");
  const auto status = process->wait_exit(time_to_end);
  ASSERT_TRUE(status) << "still running after the key";
  EXPECT_EQ(*status, 0) << process->standard_error();
}

// The server is 1920 x 1080: stretched, the frame's white outline reaches both edges; with the aspect
// kept, the frame is 1440 wide between black bars of 240.
TEST_F(BoardInWindow, AltEnterStepsThroughFullScreenAndBackToTheBoard) {
  start("2000-11-26 20:31:00");
  focus();
  auto full_screen = [](const Image& image) { return image.width == 1920 && image.height == 1080; };
  auto stretched = [&](const Image& image) {
    return full_screen(image) && image.at(0, 540) == white && image.at(1919, 540) == white;
  };
  auto aspect_kept = [&](const Image& image) {
    return full_screen(image) && image.at(0, 540) == 0 && image.at(239, 540) == 0 && image.at(240, 540) == white &&
           image.at(1679, 540) == white && image.at(1680, 540) == 0 && image.at(1919, 540) == 0;
  };
  const std::pair<const char*, std::function<bool(const Image&)>> steps[] = {{"stretched", stretched},
                                                                             {"stretched-smoothed", stretched},
                                                                             {"aspect-kept", aspect_kept},
                                                                             {"aspect-kept-smoothed", aspect_kept}};
  for (const auto& [name, shows] : steps) {
    client.type_key("Return", {"Alt_L"});
    EXPECT_TRUE(eventually_shows(client, window, name, shows));
  }
  client.type_key("Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  EXPECT_TRUE(wait_until_board_placed(client, window));
  EXPECT_EQ(read_row(client.capture(window), 22, white), "Judete  5 / 40");
  EXPECT_FALSE(process->wait_exit(100ms)) << "Alt+Enter ended it";
}

TEST_F(BoardInWindow, CloseRequestEndsItWithStatusZero) {
  start("2000-11-26 23:00:00");
  client.send_close_request(window);
  const auto status = process->wait_exit(time_to_end);
  ASSERT_TRUE(status) << "still running after the close request";
  EXPECT_EQ(*status, 0) << process->standard_error();
}

// The board at half past ten on election night, as its golden picture has it: the clock line, the
// count and roll, and every figure of that second. The box that clears above a bar starts a pixel
// above the bar's top, and both edges round half to even, so a row between them can keep what an
// earlier, taller bar drew: each of these starts at 22:30:00 on a clock slowed tenfold, so that the
// second lasts ten and the picture is of that second alone.
constexpr const char* half_past_ten = "at_22_30_00";

// Each `scale` x `scale` block of `image` in one colour, as one pixel; nothing when a block is not.
std::optional<Image> unscaled(const Image& image, int scale) {
  Image board{image.width / scale, image.height / scale, {}};
  if (board.width * scale != image.width || board.height * scale != image.height) return std::nullopt;
  for (int y = 0; y < board.height; ++y)
    for (int x = 0; x < board.width; ++x) {
      const std::uint32_t colour = image.at(x * scale, y * scale);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (image.at(x * scale + dx, y * scale + dy) != colour) return std::nullopt;
      board.pixels.push_back(colour);
    }
  return board;
}

class BoardOptions : public BoardWindowTest {
 protected:
  // The board on the real clock, in UTC, with `options`; its window at `scale` times the board's size.
  void start_with(const std::vector<std::string>& options, int scale = 1) {
    std::vector<std::string> command{ELECTION_BOARD};
    command.insert(command.end(), options.begin(), options.end());
    process = std::make_unique<ChildProcess>(command, std::vector<std::string>{"TZ=UTC"});
    const auto found = client.find_window("Untitled");
    ASSERT_TRUE(found) << process->standard_error();
    window = *found;
    ASSERT_TRUE(client.wait_for_size(window, 640 * scale, 480 * scale)) << process->standard_error();
    // Placed for the board's own screen at last: the title on row 1 and a blank bottom row.
    ASSERT_TRUE(client.wait_until_shown(window, [scale](const Image& image) {
      const auto board = unscaled(image, scale);
      return board && read_text(*board, 1, 1, 9, white) == " election" && read_row(*board, 30, white).empty();
    }));
  }
  // Whether the window shows the golden picture `name` while its clock line reads `time`. A frame may
  // show a cycle half drawn until the frame thread's next look, and that look comes late when the
  // test's clock slows the program's sleeps with it, or when the machine is busy: so look again
  // through the whole second, and judge the last frame of it only when none was the golden one.
  // Each block of `scale` pixels square must be of one colour.
  // `region`, when given, is where in the window the picture lies.
  ::testing::AssertionResult shows_golden_at(const std::string& name, const std::string& time, int scale = 1,
                                             std::optional<WindowGeometry> region = std::nullopt) {
    const std::optional<Image> golden = golden_picture(name);
    std::optional<Image> last;
    for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
      const std::optional<Image> image = unscaled(
          region ? client.capture(window, region->x, region->y, region->width, region->height) : client.capture(window),
          scale);
      if (!image)
        return ::testing::AssertionFailure()
               << "a block of " << scale << " x " << scale << " pixels is not of one colour";
      if (read_text(*image, 2, 70, 8, white) != time) {
        if (last) break;  // that second has passed
        continue;
      }
      if (golden && image->pixels == golden->pixels) return ::testing::AssertionSuccess();
      last = image;
    }
    if (!last) return ::testing::AssertionFailure() << "the clock line never read " << time;
    return matches_golden(name, *last, white);
  }
};

// The wall clock's own path, as without options: the board under libfaketime at 22:30:00 is its golden
// picture.
TEST_F(BoardOptions, OnTheWallClockAtHalfPastTenItShowsItsGoldenPicture) {
  start("2000-11-26 22:30:00 x0.1");
  EXPECT_TRUE(shows_golden_at(half_past_ten, "22:30:00"));
}

// Its own clock, started at a moment of election night, shows the same.
TEST_F(BoardOptions, StartedAtAMomentItsOwnClockShowsWhatTheWallClockWould) {
  start_with({"--at", "2000-11-26 22:30:00", "--speed", "0.1"});
  EXPECT_TRUE(shows_golden_at(half_past_ten, "22:30:00"));
}

// Saving power draws the same frames, and the keys still end it. Between its seconds, ten apart here,
// every thread sleeps: the program thread in its key test, the frame thread until the program rests, the
// window thread on its connections. A thread that cycled or spun on would take a whole processor.
// Sleeping, the program thread takes at most two cycles in the span, about 0.1 s of 3 under
// AddressSanitizer, and the others less; the bar is half the span.
TEST_F(BoardOptions, SavingPowerItShowsTheSamePictureAndStillTakesItsKeys) {
  start_with({"--power-save", "--at", "2000-11-26 22:30:00", "--speed", "0.1"});
  EXPECT_TRUE(shows_golden_at(half_past_ten, "22:30:00"));
  const std::vector<std::string> threads = {"program", "frames", "election-board"};
  std::vector<std::chrono::milliseconds> processor_before;
  for (const std::string& thread : threads) {
    const auto before = thread_processor_time(process->pid(), thread);
    ASSERT_TRUE(before) << "no thread named " << thread;
    processor_before.push_back(*before);
  }
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(3s);  // the span measured
  for (std::size_t i = 0; i < threads.size(); ++i) {
    const auto processor = *thread_processor_time(process->pid(), threads[i]) - processor_before[i];
    const auto wall = std::chrono::steady_clock::now() - wall_before;
    EXPECT_LT(processor * 2, wall) << "the " << threads[i] << " thread took " << processor.count()
                                   << " ms of processor time";
  }
  focus();
  end_with_exclamation_and_a_key();
}

// At scale 2 every board pixel is a block of 2 x 2 window pixels, never smoothed, and Alt+Enter's steps
// come back to the scaled window.
TEST_F(BoardOptions, AtScaleTwoEachPixelIsATwoByTwoBlockAndFullScreenComesBackToIt) {
  start_with({"--scale", "2", "--at", "2000-11-26 22:30:00", "--speed", "0.1"}, 2);
  EXPECT_TRUE(shows_golden_at(half_past_ten, "22:30:00", 2));
  EXPECT_EQ(process->standard_error(), "") << "it fits the screen";
  focus();
  client.type_key("Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, 1920, 1080));
  for (int press = 0; press < 4; ++press) client.type_key("Return", {"Alt_L"});
  ASSERT_TRUE(client.wait_for_size(window, 1280, 960));
  EXPECT_TRUE(client.wait_until_shown(window, [](const Image& shown) {
    const auto board = unscaled(shown, 2);
    return board && read_row(*board, 22, white) == "Judete  25 / 40";
  }));
}

// The whole-scale step on 1920 x 1080: the golden picture at 1280 x 960 from (320, 60), every board
// pixel an exact 2 x 2 block, on black all round, also where saving power draws no bars.
class WholeScaleStep : public BoardOptions, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeScaleStep, IsTheGoldenPictureInTwoByTwoBlocksCentredOnBlack) {
  std::vector<std::string> command{ELECTION_BOARD, "--full-screen=integer", "--at", "2000-11-26 22:30:00", "--speed",
                                   "0.1"};
  if (GetParam()) command.push_back("--power-save");
  process = std::make_unique<ChildProcess>(command, std::vector<std::string>{"TZ=UTC"});
  const auto found = client.find_window("Untitled");
  ASSERT_TRUE(found) << process->standard_error();
  window = *found;
  ASSERT_TRUE(client.wait_for_size(window, 1920, 1080));
  // Placed for the whole-scale step at last: the frame's white outline from (320, 60) to (1599, 1019).
  ASSERT_TRUE(client.wait_until_shown(window, [](const Image& image) {
    return image.width == 1920 && image.at(319, 540) == 0 && image.at(320, 540) == white &&
           image.at(1599, 540) == white && image.at(1600, 540) == 0 && image.at(960, 59) == 0 &&
           image.at(960, 60) == white;
  }));
  EXPECT_TRUE(shows_golden_at(half_past_ten, "22:30:00", 2, WindowGeometry{320, 60, 1280, 960}));
  const Image shown = client.capture(window);
  int lit_outside = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if ((x < 320 || x >= 1600 || y < 60 || y >= 1020) && shown.at(x, y) != 0) ++lit_outside;
  EXPECT_EQ(lit_outside, 0) << "pixels not black around the picture";
}

INSTANTIATE_TEST_SUITE_P(Pacing, WholeScaleStep, ::testing::Bool(), pacing_name);

// A scale the screen cannot hold falls to the largest that fits, and the error output says so.
TEST_F(BoardOptions, AScaleTooLargeForTheScreenFallsToTheLargestThatFits) {
  start_with({"--scale", "3"}, 2);  // 1920 x 1440 does not fit on 1920 x 1080
  EXPECT_NE(process->standard_error().find("too small for --scale 3; the window takes scale 2"), std::string::npos)
      << process->standard_error();
}

// The whole night in 24 seconds: every count from 0 to 39 in order, and all 40 from midnight. The
// clock starts an hour early, so that the window has six seconds to come before the first count.
TEST_F(BoardOptions, AtSixHundredTimesTheNightCountsFromNoneToFortyInOrder) {
  start_with({"--at", "19:00", "--speed", "600"});
  std::vector<int> counts;  // each count as it first showed in two captures in a row
  std::string time_at_forty;
  int last = -1;
  for (const auto deadline = Clock::now() + 120s; Clock::now() < deadline && time_at_forty.empty();) {
    const Image image = client.capture(window);
    int count = -1;
    const bool read = std::sscanf(read_row(image, 22, white).c_str(), "Judete %d / 40", &count) == 1;
    // A count line half drawn, as a frame may show one, is not shown again by the next.
    const bool whole = read && count == std::exchange(last, count);
    if (!whole) continue;
    if (counts.empty() || counts.back() != count) counts.push_back(count);
    if (count == 40) time_at_forty = read_text(image, 2, 70, 8, white);
  }
  std::vector<int> in_order(41);
  for (int count = 0; count <= 40; ++count) in_order[count] = count;
  EXPECT_EQ(counts, in_order);
  // A cycle prints its time before it reads the clock again for the count, and at this speed a board
  // second is under two milliseconds: the first 40 may stand beside a time of the minute before midnight.
  const bool after_midnight = time_at_forty.substr(0, 3) == "00:" || time_at_forty.substr(0, 6) == "23:59:";
  EXPECT_TRUE(after_midnight) << "40 before midnight, at " << time_at_forty;
}

}  // namespace
}  // namespace test_support
