#include "tools/window_picture.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace pictures {

std::optional<Image> window_picture(Display* display, Window window, int x, int y, int width, int height) {
  XImage* picture = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
  if (picture == nullptr) return std::nullopt;
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  // The server's own 32-bit pixels in this machine's byte order are taken a row at a time; any other
  // format pixel by pixel.
  const bool native =
      picture->bits_per_pixel == 32 && picture->byte_order == LSBFirst && std::endian::native == std::endian::little;
  for (int row = 0; row < height; ++row) {
    std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(row) * width;
    if (native) {
      std::memcpy(out, picture->data + static_cast<std::size_t>(row) * picture->bytes_per_line,
                  static_cast<std::size_t>(width) * 4);
      for (int column = 0; column < width; ++column) out[column] &= 0xFFFFFF;
    } else {
      for (int column = 0; column < width; ++column)
        out[column] = static_cast<std::uint32_t>(XGetPixel(picture, column, row) & 0xFFFFFF);
    }
  }
  XDestroyImage(picture);
  return image;
}

}  // namespace pictures
