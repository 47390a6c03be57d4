#include "screen/surface.h"

#include <thread>
#include <utility>

namespace {

std::unique_ptr<Surface> make_surface(std::uint16_t mode, std::uint16_t width, std::uint16_t height,
                                      ColourIndex foreground) {
  auto surface = std::make_unique<Surface>();
  surface->mode = mode;
  surface->width = width;
  surface->height = height;
  surface->bits_per_pixel = 4;
  surface->colour_mask = (1u << surface->bits_per_pixel) - 1;
  surface->pixels = std::make_unique<PixelWord[]>(std::size_t{width} * height / pixels_per_word);  // all 0
  for (std::size_t i = 0; i < default_palette.size(); ++i) surface->palette[i].store(default_palette[i]);
  surface->text_columns = width / surface->cell_width;
  surface->text_rows = height / surface->cell_height;
  surface->top_row = 1;
  // The last text row lies below the scroll region.
  surface->bottom_row = static_cast<std::int16_t>(surface->text_rows - 1 > 1 ? surface->text_rows - 1 : 1);
  surface->cursor = TextCursor{};
  surface->cursor.foreground = foreground;
  surface->view = ViewRect{0, 0, width - 1, height - 1};
  return surface;
}

}  // namespace

Screen::Screen(HostFlags& host_flags) : flags(host_flags) {
  // The start-up text screen of 80 x 25 cells: it only gives the window its first size and shows black.
  surface = make_surface(startup_text_mode, screen_width, 400, 7);
  visible.store(surface.get());
}

void set_screen_mode(Screen& screen, std::int32_t mode) {
  if (error_pending(screen.flags)) return;
  if (mode != graphics_mode) {  // no other mode belongs to this system
    raise_error(screen.flags, error_illegal_function_call);
    return;
  }
  if (screen.surface->mode == graphics_mode) return;

  auto replacement = make_surface(graphics_mode, screen_width, 480, 15);
  const bool hand_shake = screen.frame_thread_started.load() != 0;
  if (hand_shake) {
    std::int32_t idle = 0;
    screen.mode_change_state.compare_exchange_strong(idle, 1);
    wake(screen.flags.frame_wake);  // a frame thread asleep until it is needed is needed now
    // A zero-length sleep would return without giving up the processor: yield instead.
    while (screen.mode_change_state.load() != 2) std::this_thread::yield();
  }
  screen.visible.store(replacement.get());
  if (hand_shake) {
    screen.surface = std::move(replacement);  // the frame thread stands aside: the old one can go
    screen.mode_change_state.store(0);
  } else {
    screen.retired = std::exchange(screen.surface, std::move(replacement));
  }
}

void clear_screen(Screen& screen) {
  if (error_pending(screen.flags)) return;
  Surface& surface = *screen.surface;
  surface.cursor.row = surface.top_row;
  surface.cursor.column = 1;
  fill_pixels(surface, 0, std::uint32_t{surface.width} * surface.height,
              static_cast<std::uint8_t>(surface.cursor.background & surface.colour_mask));
}

void set_palette(Screen& screen, std::uint32_t slot, std::uint32_t colour) {
  if (error_pending(screen.flags)) return;
  slot &= 0xFF;
  if (slot > 15 || (colour & 0xFFC0C0C0u) != 0) {
    raise_error(screen.flags, error_illegal_function_call);
    return;
  }
  const std::uint32_t red = colour & 63;
  const std::uint32_t green = (colour >> 8) & 63;
  const std::uint32_t blue = (colour >> 16) & 63;
  screen.surface->palette[slot].store(rgb(level6_to_8(red), level6_to_8(green), level6_to_8(blue)));
}

void set_palette(Screen& screen) {
  if (error_pending(screen.flags)) return;
  for (std::size_t i = 0; i < default_palette.size(); ++i) screen.surface->palette[i].store(default_palette[i]);
}
