#pragma once
// Reads text back from pixels, as a person reads the screen: each 8 x 16 cell is matched against the
// glyphs of the character set, its ink being every pixel not in the paper colour. Works on the
// surface's colour indices and on the window's own true-colour pixels alike.

#include <cstdint>
#include <cstdio>
#include <string>

#include "screen/font_8x16.h"
#include "screen/surface.h"
#include "tests/support/png.h"

namespace test_support {

// What the window must show for a surface: every pixel's index through the palette.
inline Image surface_image(const Surface& surface) {
  Image image;
  image.width = surface.width;
  image.height = surface.height;
  image.pixels.reserve(static_cast<std::size_t>(surface.width) * surface.height);
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) image.pixels.push_back(surface.palette[pixel_at(surface, x, y)].load());
  return image;
}

// The first pixel that differs, as text, or the empty text when the images are the same.
inline std::string first_difference(const Image& actual, const Image& expected) {
  if (actual.width != expected.width || actual.height != expected.height)
    return "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (actual.at(x, y) != expected.at(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", x, y, actual.at(x, y),
                      expected.at(x, y));
        return text;
      }
  return "";
}

// The character in the cell at the 1-based row and column, or '?' when no glyph of codes 32 to 255
// matches or the cell lies outside the image (a capture of a window being mapped again may come back
// empty). A blank cell reads as a space.
inline char read_cell(const Image& image, int row, int column, std::uint32_t paper) {
  if (row < 1 || column < 1 || column * 8 > image.width || row * 16 > image.height) return '?';
  Glyph ink{};
  for (int r = 0; r < 16; ++r)
    for (int n = 0; n < 8; ++n)
      if (image.at((column - 1) * 8 + n, (row - 1) * 16 + r) != paper) ink[r] |= static_cast<std::uint8_t>(0x80 >> n);
  for (int code = 32; code < 256; ++code)
    if (font_8x16[code] == ink) return static_cast<char>(code);
  return '?';
}

inline std::string read_text(const Image& image, int row, int column, int length, std::uint32_t paper) {
  std::string text;
  for (int k = 0; k < length; ++k) text += read_cell(image, row, column + k, paper);
  return text;
}

// A whole text row, trailing blanks dropped.
inline std::string read_row(const Image& image, int row, std::uint32_t paper) {
  std::string text = read_text(image, row, 1, image.width / 8, paper);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace test_support
