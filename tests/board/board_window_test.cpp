// The real election-board under an X server of its own, with the wall clock run from a chosen moment
// by libfaketime: what its window shows, read back from the window's pixels, and how it ends.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/board_icon.h"
#include "tests/board/board_figures.h"
#include "tests/board/board_window_fixture.h"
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

}  // namespace
}  // namespace test_support
