#pragma once
// Compares a region of the surface with a picture of one character a pixel: '.' for index 0, '#' for 15,
// and the hexadecimal digits 1 to E for the others. On a mismatch it shows both pictures.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen/surface.h"

namespace test_support {

inline char picture_char(std::uint8_t value) {
  if (value == 0) return '.';
  if (value == 15) return '#';
  return "0123456789ABCDEF"[value & 15];
}

inline std::vector<std::string> picture_of(const Surface& surface, int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) row += picture_char(pixel_at(surface, x + c, y + r));
    rows.push_back(row);
  }
  return rows;
}

inline ::testing::AssertionResult region_matches(const Surface& surface, int x, int y,
                                                 const std::vector<std::string>& expected) {
  const int width = expected.empty() ? 0 : static_cast<int>(expected[0].size());
  const auto actual = picture_of(surface, x, y, width, static_cast<int>(expected.size()));
  bool same = true;
  for (std::size_t r = 0; r < expected.size(); ++r) same = same && actual[r] == expected[r];
  if (same) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "region at (" << x << ", " << y << ")\n  expected   actual\n";
  for (std::size_t r = 0; r < expected.size(); ++r)
    failure << "  " << expected[r] << "   " << actual[r] << (actual[r] == expected[r] ? "" : "   <-") << "\n";
  return failure;
}

// One text cell (1-based row and column) as a picture, 8 x 16.
inline ::testing::AssertionResult cell_matches(const Surface& surface, int row, int column,
                                               const std::vector<std::string>& expected) {
  return region_matches(surface, (column - 1) * 8, (row - 1) * 16, expected);
}

// All pixels of the surface, for comparing whole surfaces.
inline std::vector<std::uint8_t> all_pixels(const Surface& surface) {
  std::vector<std::uint8_t> pixels(std::size_t{surface.width} * surface.height);
  copy_pixels(surface, pixels.data());
  return pixels;
}

// The picture a glyph makes in a cell with the given ink and paper.
inline std::vector<std::string> glyph_picture(const std::array<std::uint8_t, 16>& rows, std::uint8_t ink,
                                              std::uint8_t paper) {
  std::vector<std::string> picture;
  for (std::uint8_t bits : rows) {
    std::string row;
    for (int n = 0; n < 8; ++n) row += picture_char((bits & (0x80 >> n)) ? ink : paper);
    picture.push_back(row);
  }
  return picture;
}

// A fresh 640 x 480 graphics screen with flags of its own, as the board's first statement leaves it.
struct FreshGraphicsScreen {
  FreshGraphicsScreen() { set_screen_mode(screen, graphics_mode); }
  FreshGraphicsScreen(const FreshGraphicsScreen&) = delete;
  FreshGraphicsScreen& operator=(const FreshGraphicsScreen&) = delete;
  Surface& surface() { return *screen.surface; }

  HostFlags flags;
  Screen screen{flags};
};

}  // namespace test_support

// The same, as a fixture.
class GraphicsScreen : public ::testing::Test, protected test_support::FreshGraphicsScreen {};
