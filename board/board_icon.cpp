#include "board/board_icon.h"

#include <algorithm>

#include "board/board_layout.h"
#include "screen/box.h"
#include "screen/text_print.h"
#include "screen/text_value.h"

namespace {

// The icon is drawn 64 pixels square in the top-left corner of a screen of its own, then sampled down.
constexpr int drawn_size = 64;

struct IconBar {
  float left, height;
  ColourIndex front, shade;
};

std::vector<std::uint32_t> draw_full_size() {
  HostFlags flags;
  Screen screen(flags);
  set_screen_mode(screen, graphics_mode);
  apply_board_palette(screen);
  draw_box(screen, 0, 0, drawn_size - 1, drawn_size - 1, board_colour::background, draw_mode_filled);

  // The flag: the board's three upper half blocks, in the first text row.
  const ColourIndex flag_colours[] = {1, 14, 4};
  locate_cursor(screen, 1, 3);
  for (const ColourIndex flag_colour : flag_colours) {
    set_text_color(screen, flag_colour);
    print_piece(screen, char_text(flags, 223));
  }

  // The bars stand on one base inside the board's black frame, each shade 3 pixels right and below.
  constexpr float base = 56;
  const IconBar bars[] = {{6, 34, board_colour::cdr, board_colour::cdr_shade},
                          {25, 20, board_colour::anl, board_colour::anl_shade},
                          {44, 28, board_colour::usd, board_colour::usd_shade}};
  draw_box(screen, 2, 12, 61, 61, board_colour::frame, draw_mode_outline);
  for (const IconBar& bar : bars) {
    draw_box(screen, bar.left + 3, base - bar.height + 3, bar.left + 16, base + 3, bar.shade, draw_mode_filled);
    draw_box(screen, bar.left, base - bar.height, bar.left + 13, base, bar.front, draw_mode_filled);
  }

  std::vector<std::uint32_t> pixels(drawn_size * drawn_size);
  const Surface& surface = *screen.surface;
  for (int y = 0; y < drawn_size; ++y)
    for (int x = 0; x < drawn_size; ++x)
      pixels[y * drawn_size + x] = 0xFF000000u | surface.palette[pixel_at(surface, x, y)].load();
  return pixels;
}

// Source pixels [first, last) of output pixel i at `size`: every source pixel falls in exactly one.
int source_start(int i, int size) { return i * drawn_size / size; }

std::vector<std::uint32_t> sample_icon(const std::vector<std::uint32_t>& full, int size) {
  std::vector<std::uint32_t> icon(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Larger sizes take the nearest pixel; smaller ones the average of the pixels they cover.
      const int x0 = source_start(x, size), y0 = source_start(y, size);
      const int x1 = std::max(x0 + 1, source_start(x + 1, size)), y1 = std::max(y0 + 1, source_start(y + 1, size));
      std::uint32_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int channel = 0; channel < 3; ++channel)
            sum[channel] += full[sy * drawn_size + sx] >> (8 * channel) & 255;
      const std::uint32_t count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
      std::uint32_t pixel = 0xFF000000u;
      for (int channel = 0; channel < 3; ++channel) pixel |= (sum[channel] + count / 2) / count << (8 * channel);
      icon[y * size + x] = pixel;
    }
  }
  return icon;
}

}  // namespace

std::vector<std::uint32_t> draw_board_icon(int size) { return sample_icon(draw_full_size(), size); }

std::vector<std::uint32_t> board_window_icon() {
  // Drawn once at start-up, then sampled for each size.
  const std::vector<std::uint32_t> full = draw_full_size();
  std::vector<std::uint32_t> icon;
  for (const int size : {16, 32, 48, 64}) {
    icon.push_back(static_cast<std::uint32_t>(size));
    icon.push_back(static_cast<std::uint32_t>(size));
    const std::vector<std::uint32_t> pixels = sample_icon(full, size);
    icon.insert(icon.end(), pixels.begin(), pixels.end());
  }
  return icon;
}
