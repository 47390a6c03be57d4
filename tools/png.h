#pragma once
// True-colour images and PNG files of them: the board's menu icons, and in the tests what a failing
// window test leaves behind, the golden pictures of the board and the README's screenshot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictures {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row-major
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// An image of up to 256 colours is written with a palette, any other as RGB; both compressed. False
// when the file could not be written.
bool write_png(const std::string& path, const Image& image);

// Reads what write_png writes (8-bit palette or RGB, no interlace); nothing for any other file.
std::optional<Image> read_png(const std::string& path);

}  // namespace pictures
