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
  const std::uint32_t run = static_cast<std::uint32_t>(x2 - x1 + 1);
  for (std::int32_t y = y1; y <= y2; ++y)
    fill_pixels(surface, static_cast<std::uint32_t>(y) * surface.width + static_cast<std::uint32_t>(x1), run, value);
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
