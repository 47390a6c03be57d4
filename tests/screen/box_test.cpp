/*
 * Draws boxes with draw_box and checks the resulting pixels, either against a simple second
 * implementation or against coordinates and small pictures written out by hand. The fixture's
 * box() draws each box on both the screen and the reference, and matches_reference() then compares
 * the two whole surfaces. A direct call to draw_box or clear_screen changes the screen alone, so a
 * test that makes one either repeats it on the reference or checks pixels without it.
 */
#include "screen/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/support/surface_picture.h"

namespace {

using test_support::all_pixels;

// A plain reference: rounds and orders the corners, then writes every pixel it covers one at a time.
struct ReferenceSurface {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480, 0);

  // Corners may come in either order and both ends are included, so equal corners give one pixel.
  // Each pixel is tested against the view, so a part outside is dropped, not moved to the edge.
  void fill(long x1, long y1, long x2, long y2, std::uint8_t value) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    for (long y = y1; y <= y2; ++y)
      for (long x = x1; x <= x2; ++x)
        if (x >= 0 && x < 640 && y >= 0 && y < 480) pixels[static_cast<std::size_t>(y * 640 + x)] = value;
  }
  void box(float x1, float y1, float x2, float y2, std::uint32_t colour, int mode) {
    // lrint follows the rounding mode, by default to nearest with ties to even: 130.5 gives 130,
    // 131.5 gives 132.
    const long a = std::lrint(x1), b = std::lrint(y1), c = std::lrint(x2), d = std::lrint(y2);
    const auto value = static_cast<std::uint8_t>(colour & 15);
    if (mode == draw_mode_filled) {
      fill(a, b, c, d, value);
    } else {
      // Each side is clipped on its own, so one lying outside the view vanishes while the others
      // keep their visible part. The corners are written twice with the same value.
      fill(a, b, c, b, value);
      fill(c, b, c, d, value);
      fill(a, d, c, d, value);
      fill(a, b, a, d, value);
    }
  }
};

class Boxes : public GraphicsScreen {
 protected:
  void box(float x1, float y1, float x2, float y2, std::uint32_t colour, int mode) {
    draw_box(screen, x1, y1, x2, y2, colour, mode);
    reference.box(x1, y1, x2, y2, colour, mode);
  }
  ::testing::AssertionResult matches_reference() {
    const auto pixels = all_pixels(surface());
    // This form of mismatch has no end for the second range: the reference must hold at least as
    // many pixels as the picture. The index found is turned back into a position by the row
    // length, so 6405 is (5, 10).
    const auto mismatch = std::mismatch(pixels.begin(), pixels.end(), reference.pixels.begin());
    if (mismatch.first == pixels.end()) return ::testing::AssertionSuccess();
    const auto at = mismatch.first - pixels.begin();
    return ::testing::AssertionFailure() << "first wrong pixel (" << at % 640 << ", " << at / 640 << "): got "
                                         << int(*mismatch.first) << ", want " << int(*mismatch.second);
  }
  ReferenceSurface reference;
};

TEST_F(Boxes, FilledBoxRoundsHalvesToEvenInEitherCornerOrder) {
  box(141, 95, 145, 133.5f, 4, draw_mode_filled);
  EXPECT_TRUE(matches_reference());
  EXPECT_EQ(pixel_at(surface(), 141, 134), 4);
  EXPECT_EQ(pixel_at(surface(), 145, 95), 4);
  EXPECT_EQ(pixel_at(surface(), 146, 134), 0);
  EXPECT_EQ(pixel_at(surface(), 141, 135), 0);

  // 133.5 rounds to 134 whichever corner carries it, so the swapped orders must give the same
  // picture. The reference still holds the first box only and takes no part from here on.
  const auto forward = all_pixels(surface());
  clear_screen(screen);
  draw_box(screen, 145, 133.5f, 141, 95, 4, draw_mode_filled);
  EXPECT_EQ(all_pixels(surface()), forward);
  clear_screen(screen);
  draw_box(screen, 141, 133.5f, 145, 95, 4, draw_mode_filled);
  EXPECT_EQ(all_pixels(surface()), forward);
}

TEST_F(Boxes, CoordinatesLandOnTheNearestPixelTiesToEven) {
  const struct {
    float coordinate;
    int pixel;
  } cases[] = {{130.5f, 130}, {131.5f, 132}, {130.49f, 130}, {130.51f, 131}, {90, 90}, {133.5f, 134}};
  for (const auto& c : cases) {
    clear_screen(screen);
    // Both corners are the same point, so one pixel is set and its two neighbours show a rounding
    // to the wrong side.
    draw_box(screen, c.coordinate, 10, c.coordinate, 10, 7, draw_mode_filled);
    EXPECT_EQ(pixel_at(surface(), c.pixel, 10), 7) << c.coordinate;
    EXPECT_EQ(pixel_at(surface(), c.pixel - 1, 10), 0) << c.coordinate;
    EXPECT_EQ(pixel_at(surface(), c.pixel + 1, 10), 0) << c.coordinate;
  }
}

TEST_F(Boxes, SizesAndClipping) {
  const struct {
    float x1, y1, x2, y2;
    int left, top, right, bottom;  // the pixels set; right < left for none
  } cases[] = {
      {10, 10, 10, 10, 10, 10, 10, 10},
      {10, 10, 10, 20, 10, 10, 10, 20},
      {45, 191, 145, 195, 45, 191, 145, 195},
      {-10, -10, 5, 5, 0, 0, 5, 5},
      {700, 10, 800, 20, 0, 0, -1, -1},
      {600, 400, 700, 500, 600, 400, 639, 479},
      {-50, -50, -1, -1, 0, 0, -1, -1},
      {0, 479.6f, 639, 600, 0, 0, -1, -1},
      {-1e9f, 3, 1e9f, 3, 0, 3, 639, 3},
      {-0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 0, 0},
      // boxes that only touch an edge of the view: its last row and column, its first row and column
      {0, 479, 639, 600, 0, 479, 639, 479},
      {639, 0, 700, 5, 639, 0, 639, 5},
      {0, -5, 5, 0, 0, 0, 5, 0},
      {-5, 0, 0, 5, 0, 0, 0, 5},
  };
  for (const auto& c : cases) {
    clear_screen(screen);
    draw_box(screen, c.x1, c.y1, c.x2, c.y2, 11, draw_mode_filled);
    // Comparing both counts with the area proves the exact set: inside shows that no expected
    // pixel is lacking, set that none lies elsewhere. For -10 to 5 both ways, 6 columns by 6 rows
    // remain, 36 pixels. A top of 479.6 rounds to 480, just below the last row, and leaves none.
    long set = 0, inside = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        set += pixel_at(surface(), x, y) == 11;
        inside += in && pixel_at(surface(), x, y) == 11;
      }
    const long area = c.right < c.left ? 0 : long(c.right - c.left + 1) * (c.bottom - c.top + 1);
    EXPECT_EQ(set, area) << c.x1 << ", " << c.y1 << " to " << c.x2 << ", " << c.y2;
    EXPECT_EQ(inside, area) << c.x1 << ", " << c.y1 << " to " << c.x2 << ", " << c.y2;
  }
}

TEST_F(Boxes, OutlineFramesTheRectangleAndKeepsItsInside) {
  // The fill reaches one pixel further than the frame on every side, so a frame drawn too wide or
  // too narrow shows against colour 7.
  draw_box(screen, 19, 53, 556, 261, 7, draw_mode_filled);
  reference.box(19, 53, 556, 261, 7, draw_mode_filled);
  box(20, 54, 555, 260, 2, draw_mode_outline);
  EXPECT_TRUE(matches_reference());
  // The top-left corner: the fill's edge, then the frame, then the kept inside.
  EXPECT_TRUE(test_support::region_matches(surface(), 18, 52, {"......", ".77777", ".72222", ".72777", ".72777"}));
  EXPECT_TRUE(test_support::region_matches(surface(), 552, 258, {"77727.", "77727.", "22227.", "77777.", "......"}));
}

// The left side at column -5 is not drawn at column 0 instead: between the top and bottom rows,
// only column 10 is set.
TEST_F(Boxes, OutlineOutsideOnTheLeftLosesOnlyThatSide) {
  box(-5, 10, 10, 20, 9, draw_mode_outline);
  EXPECT_TRUE(matches_reference());
  EXPECT_TRUE(
      test_support::region_matches(surface(), 0, 9, {"............", "99999999999.", "..........9.", "..........9."}));
  EXPECT_TRUE(test_support::region_matches(surface(), 0, 19, {"..........9.", "99999999999.", "............"}));
}

TEST_F(Boxes, ColourKeepsItsLowFourBits) {
  // 18 is 16 + 2 and gives colour 2; 0xFFFFFFF0 has its low four bits clear and gives 0, shown as
  // a dot; 15 is shown as #.
  draw_box(screen, 0, 0, 0, 0, 18, draw_mode_filled);
  draw_box(screen, 1, 0, 1, 0, 0xFFFFFFF0u, draw_mode_filled);
  draw_box(screen, 2, 0, 2, 0, 15, draw_mode_outline);
  EXPECT_TRUE(test_support::region_matches(surface(), 0, 0, {"2.#."}));
}

// Many boxes at every alignment against the plain reference: the word-wise fill must set exactly the
// pixels of each row, from the first to the last, whatever their place within the pixel words.
TEST_F(Boxes, RandomBoxesMatchThePlainReference) {
  std::mt19937 random(20001126);
  // The ranges reach 40 beyond each edge of the view, so clipped boxes occur among the others.
  std::uniform_real_distribution<float> x(-40, 680), y(-40, 520);
  std::uniform_int_distribution<int> colour(0, 31), mode(1, 2);
  for (int i = 0; i < 400; ++i) box(x(random), y(random), x(random), y(random), colour(random), mode(random));
  // One-row boxes of width + 1 pixels: start 3 and width 5 paint columns 3 to 8 of row 305. Start
  // 15 passes colour 16, which is stored as 0, so painting 0 over other colours is covered as
  // well.
  for (int start = 0; start < 16; ++start)
    for (int width = 0; width < 20; ++width)
      box(float(start), float(300 + width), float(start + width), float(300 + width), start + 1, draw_mode_filled);
  EXPECT_TRUE(matches_reference());
}

}  // namespace
