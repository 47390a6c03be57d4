// Printing a number's text and drawing take no memory from the heap: every global allocation of this
// test program is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "screen/box.h"
#include "screen/text_print.h"
#include "screen/text_value.h"

namespace {
// Constant-initialized before any constructor runs, so allocations by static objects at start-up
// already find a valid counter; atomic because operator new may be called from any thread.
std::atomic<long> allocations{0};
}

// malloc may answer size 0 with null, which would be taken for exhausted memory here, so 0 asks
// for 1 byte. The library's default array form calls this one and is counted too.
void* operator new(std::size_t size) {
  allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(Allocations, NoneWhilePrintingNumbersOrDrawing) {
  HostFlags flags;
  Screen screen{flags};
  set_screen_mode(screen, graphics_mode);
  const TextValue roll_row = "Alba Arad Arges Bacau Bihor Bistrita Botosani Brasov Braila";
  const float figures[] = {0, 25, 40, 343, -5, 37.5f, 1.0f / 3.0f, 1e7f, 16777216, 1e-8f, 3.4e38f, 1.4e-45f};

  // Read only after the set-up, so that whatever the screen, its mode and roll_row allocate stays
  // out of the difference.
  const long before = allocations.load();
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (float figure : figures) {
      const TextValue piece = number_piece(figure);
      fit_to_line(screen, piece);
      print_text(screen, piece, false);
    }
    print_text(screen, "", true);
    locate_cursor(screen, 29, 1);
    print_text(screen, roll_row, true);  // scrolls
    draw_box(screen, 45, 191, 145.5f, 195, 9, draw_mode_filled);
    draw_box(screen, 20, 54, 555, 260, 2, draw_mode_outline);
    set_palette(screen, 0, 4144959);
    clear_screen(screen);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

}  // namespace
