// Drawing against its bounds, timed in turn in the same rounds: printing and a box against the same
// drawing replayed from its log with nothing but the work it must do (a glyph row's ink mask loaded and
// one 8-byte store a pixel row, one 8-byte store a word of a box row), the floor of drawing on a surface
// that another thread reads; clear_screen against the same loop of stores. The plain loop of stores
// and memset for information.

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_report.h"
#include "bench/word_stores.h"
#include "screen/box.h"
#include "screen/surface.h"
#include "screen/text_print.h"
#include "screen/text_value.h"

namespace {

using bench_report::clobber_memory;

constexpr int roll_row = 24;
const TextValue roll_text = "Alba Arad Arges Bacau Bihor Bistrita Botosani Brasov Braila B";  // 62 bytes

struct BoardScreen {
  HostFlags flags;
  Screen screen{flags};
  BoardScreen() { set_screen_mode(screen, graphics_mode); }
  PixelWord* words() { return screen.surface->pixels.get(); }
};

void print_roll_row(Screen& screen) {
  locate_cursor(screen, roll_row, 1);
  print_text(screen, roll_text, false);
}

// A 101 x 100 box from (45, 90) to (145, 189).
void fill_box(Screen& screen) { draw_box(screen, 45, 90, 145, 189, 9, draw_mode_filled); }

// What `draw` puts down, recorded.
template <class Draw>
PixelRunLog logged(Draw draw) {
  BoardScreen board;
  PixelRunLog log;
  board.screen.surface->run_log = &log;
  draw(board.screen);
  return log;
}

}  // namespace

int main() {
  using bench_report::time_in_turn;
  using bench_report::WordLoop;
  BoardScreen board;
  PixelWord* const words = board.words();
  std::vector<std::uint8_t> bytes(640 * 480);

  const PixelRunLog roll_log = logged(print_roll_row), box_log = logged(fill_box);
  const std::vector<PixelRun> whole_screen = {{0, 640 * 480, 0}};

  const auto print = [&] { print_roll_row(board.screen), clobber_memory(); };
  const auto box = [&] { fill_box(board.screen), clobber_memory(); };
  const auto clear = [&] { clear_screen(board.screen), clobber_memory(); };
  const auto replay = [words](const PixelRunLog& log) {
    return [words, &log] { bench_report::store_log_as_words(words, log), clobber_memory(); };
  };
  const auto plain_stores = [&] {
    bench_report::store_runs_as_words<WordLoop::plain>(words, whole_screen), clobber_memory();
  };
  const auto unrolled_stores = [&] {
    bench_report::store_runs_as_words<WordLoop::unrolled>(words, whole_screen), clobber_memory();
  };
  const auto screen_memset = [&bytes] { std::memset(bytes.data(), 0, bytes.size()), clobber_memory(); };

  // Each bound does the same loads and stores as the drawing, so a ratio stands near 1 on any processor;
  // a bar catches drawing that does clearly more than it must, as twice the stores or loads of a row
  // would, and leaves room for the spread of a busy machine.
  const bool within = bench_report::print_pairs({
      {"printing a 62-byte roll row", time_in_turn(print, replay(roll_log)), 1.5},
      {"filling a 101 x 100 box", time_in_turn(box, replay(box_log)), 1.5},
      {"clear_screen", time_in_turn(clear, unrolled_stores), 1.5},
      {"clear_screen, against a plain loop of stores", time_in_turn(clear, plain_stores), 0},
      {"clear_screen, against memset", time_in_turn(clear, screen_memset), 0},
  });
  float figure = 343;
  const auto number_text = [&figure] {
    asm volatile("" : "+m"(figure));
    TextValue text = number_to_text(figure);
    asm volatile("" : : "r"(text.bytes.data()) : "memory");
  };
  std::printf(
      "%-44s %12.1f\n", "number_to_text(343)",
      bench_report::time_calls(number_text, bench_report::calls_for(number_text, std::chrono::milliseconds(50))));
  return within ? 0 : 1;
}
