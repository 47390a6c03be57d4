// The board's icon: its flag and bars in the board's colours, and the sizes the window is given.

#include "board/board_icon.h"

#include <gtest/gtest.h>

namespace {

// Checks icon pixels as 32-bit values with alpha in the top byte, then red, green and blue. Fixed
// points pin the 64-pixel drawing; the other two tests take draw_board_icon's own output as their
// reference, so only the first ties the colours to known values.
constexpr std::uint32_t opaque = 0xFF000000u;
constexpr std::uint32_t white = opaque | 0xFFFFFF, black = opaque, blue = opaque | 0x0000AA, yellow = opaque | 0xFFFF55,
                        red = opaque | 0xAA0000, olive = opaque | 0xAEA200;

TEST(BoardIcon, DrawsTheFlagAndTheBarsInTheBoardsColours) {
  const std::vector<std::uint32_t> icon = draw_board_icon(64);
  ASSERT_EQ(icon.size(), 64u * 64u);
  const auto at = [&](int x, int y) { return icon[y * 64 + x]; };
  struct Point {
    const char* what;
    int x, y;
    std::uint32_t colour;
  };
  // Some points straddle an edge: blue at x 23 and yellow at x 24 fix where the stripe ends, rows
  // 6 and 7 where the flag does.
  const Point points[] = {
      {"background", 0, 0, white},
      {"flag, blue", 16, 0, blue},
      {"flag, blue", 23, 6, blue},
      {"flag, yellow", 24, 0, yellow},
      {"flag, red", 39, 6, red},
      {"under the flag", 30, 7, white},
      {"frame, left", 2, 30, black},
      {"frame, bottom", 30, 61, black},
      {"CDR bar", 6, 22, blue},
      {"CDR bar's top", 10, 21, white},
      {"ANL bar", 30, 50, olive},
      {"USD bar", 57, 28, red},
      {"USD bar's shade", 60, 58, opaque | 0xFF5555},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.what);
    EXPECT_EQ(at(point.x, point.y), point.colour) << point.x << ", " << point.y;
  }
}

TEST(BoardIcon, SmallerSizesAverageThePixelsTheyCover) {
  const std::vector<std::uint32_t> full = draw_board_icon(64), quarter = draw_board_icon(16);
  ASSERT_EQ(quarter.size(), 16u * 16u);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Alpha starts full and is not averaged; the loop covers the three colour channels only.
      std::uint32_t expected = opaque;
      for (int channel = 0; channel < 24; channel += 8) {
        std::uint32_t sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += full[(4 * y + dy) * 64 + 4 * x + dx] >> channel & 255;
        // Adding half the divisor rounds to nearest: a sum of 24 gives 2, 23 gives 1.
        expected |= (sum + 8) / 16 << channel;
      }
      ASSERT_EQ(quarter[y * 16 + x], expected) << x << ", " << y;
    }
  }
}

TEST(BoardWindowIcon, HoldsTheFourSizesEachWithItsWidthAndHeight) {
  const std::vector<std::uint32_t> icon = board_window_icon();
  std::size_t at = 0;
  for (const std::uint32_t size : {16u, 32u, 48u, 64u}) {
    // Stops the test before the width and height are read past the end.
    ASSERT_LT(at + 2, icon.size());
    EXPECT_EQ(icon[at], size);
    EXPECT_EQ(icon[at + 1], size);
    const std::vector<std::uint32_t> pixels = draw_board_icon(static_cast<int>(size));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), icon.begin() + static_cast<std::ptrdiff_t>(at + 2)));
    at += 2 + pixels.size();
  }
  // Nothing may follow the last picture: blocks start at 0, 258, 1284 and 3590, and end at 7688.
  EXPECT_EQ(at, icon.size());
}

}  // namespace
