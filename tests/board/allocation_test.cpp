// Printing a number's text and drawing take no memory from the heap, and a board cycle takes none
// beyond its roll rows' texts: every global allocation of this test program is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>

#include "board/county_roll.h"
#include "board/run_board.h"
#include "screen/box.h"
#include "screen/clock_text.h"
#include "screen/text_print.h"
#include "screen/text_value.h"
#include "tests/support/surface_picture.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(Allocations, NoneWhilePrintingNumbersOrDrawing) {
  test_support::FreshGraphicsScreen fresh;
  auto& [flags, screen] = fresh;
  const TextValue roll_row = "Alba Arad Arges Bacau Bihor Bistrita Botosani Brasov Braila";
  const float figures[] = {0, 25, 40, 343, -5, 37.5f, 1.0f / 3.0f, 1e7f, 16777216, 1e-8f, 3.4e38f, 1.4e-45f};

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

std::int64_t three_in_the_morning() { return 975286800; }  // 27 November 2000, 03:00:00 UTC

TEST(Allocations, ABoardCycleTakesNoneButForTheRollRowsTexts) {
  setenv("TZ", "UTC", 1);
  tzset();
  set_wall_clock(&three_in_the_morning);
  auto runtime = std::make_unique<Runtime>();
  BoardState board;
  CountyData county_data;
  draw_board_start_up(*runtime);
  run_board_cycle(*runtime, board, county_data);  // all 40 counties from here on
  run_board_cycle(*runtime, board, county_data);

  // Each name is joined in two steps, a blank and then the name; a text of more than 15 bytes is the
  // one that needs the heap.
  long roll_texts = 0;
  restore_data(county_data);
  for (int row = 0, read = 0; row < 6; ++row) {
    std::size_t length = 0;
    for (int slot = 0; slot < 7 && read < 40; ++slot, ++read) {
      const std::size_t name = read_data_text(runtime->flags, county_data).bytes.size();
      roll_texts += (length + 1 > 15) + (length + 1 + name > 15);
      length += 1 + name;
    }
  }

  const long before = allocations.load();
  run_board_cycle(*runtime, board, county_data);
  EXPECT_EQ(allocations.load() - before, roll_texts);
  EXPECT_GT(roll_texts, 0);
  EXPECT_EQ(board.counties_reported, 40);
  EXPECT_EQ(runtime->flags.pending_error.load(), 0u);
  set_wall_clock(nullptr);
}

}  // namespace
