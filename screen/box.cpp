#include "screen/box.h"

#include <algorithm>
#include <utility>

#include "screen/text_value.h"

namespace {

// Fills the pixels from (x1, y1) to (x2, y2), corners in any order, clipped to the view rectangle.
// A horizontal or vertical segment is such a rectangle one pixel wide.
void fill_clipped(Surface& surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  std::uint8_t value) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const ViewRect& view = surface.view;
  if (x2 < view.left || x1 > view.right || y2 < view.top || y1 > view.bottom) return;
  x1 = std::max(x1, view.left);
  x2 = std::min(x2, view.right);
  y1 = std::max(y1, view.top);
  y2 = std::min(y2, view.bottom);
  // Every row of the box has the same partial words at its ends, since a row is a whole number of words.
  const std::uint32_t words_per_row = surface.width / pixels_per_word;
  const std::uint32_t first = static_cast<std::uint32_t>(x1) / pixels_per_word;
  const std::uint32_t last = static_cast<std::uint32_t>(x2) / pixels_per_word;
  std::uint64_t head_mask = ~0ull << (8 * (x1 % pixels_per_word));
  const std::uint64_t tail_mask = ~0ull >> (8 * (pixels_per_word - 1 - x2 % pixels_per_word));
  if (first == last) head_mask &= tail_mask;
  const std::uint64_t pattern = spread_byte(value);
  const std::uint32_t run = static_cast<std::uint32_t>(x2 - x1 + 1);
  PixelWord* row = surface.pixels.get() + static_cast<std::uint32_t>(y1) * words_per_row;
  for (std::int32_t y = y1; y <= y2; ++y, row += words_per_row) {
    store_masked(row[first], pattern, head_mask);
    if (first != last) {
#pragma GCC unroll 8
      for (std::uint32_t i = first + 1; i < last; ++i) row[i].store(pattern, std::memory_order_relaxed);
      store_masked(row[last], pattern, tail_mask);
    }
    log_pixel_run(surface, static_cast<std::uint32_t>(y) * surface.width + static_cast<std::uint32_t>(x1), run, value);
  }
}

}  // namespace

void draw_box(Screen& screen, float x1, float y1, float x2, float y2, std::uint32_t colour, std::int32_t draw_mode) {
  if (error_pending(screen.flags)) return;
  Surface& surface = *screen.surface;
  const std::uint8_t value = static_cast<std::uint8_t>(colour & surface.colour_mask);
  const std::int32_t left = nearest_int(x1), top = nearest_int(y1);
  const std::int32_t right = nearest_int(x2), bottom = nearest_int(y2);
  if (draw_mode == draw_mode_filled) {
    fill_clipped(surface, left, top, right, bottom, value);
  } else if (draw_mode == draw_mode_outline) {
    fill_clipped(surface, left, top, right, top, value);
    fill_clipped(surface, right, top, right, bottom, value);
    fill_clipped(surface, right, bottom, left, bottom, value);
    fill_clipped(surface, left, bottom, left, top, value);
  }
}
