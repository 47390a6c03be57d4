// Drawing against its bounds, the same pixel runs written other ways: as a loop of 8-byte stores, the
// floor of a surface that another thread reads; that loop unrolled, and memset, for information. Each
// pair runs in the same process and the ratio is printed beside its bar.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/word_stores.h"
#include "screen/box.h"
#include "screen/surface.h"
#include "screen/text_print.h"
#include "screen/text_value.h"

namespace {

constexpr int roll_row = 24;
const TextValue roll_text = "Alba Arad Arges Bacau Bihor Bistrita Botosani Brasov Braila B";  // 62 bytes

struct BoardScreen {
  HostFlags flags;
  Screen screen{flags};
  BoardScreen() { set_screen_mode(screen, graphics_mode); }
};

void print_roll_row(benchmark::State& state) {
  BoardScreen board;
  for (auto _ : state) {
    locate_cursor(board.screen, roll_row, 1);
    print_text(board.screen, roll_text, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(print_roll_row);

void print_roll_row_bound(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(640 * 480);
  const std::size_t run = static_cast<std::size_t>(roll_text.length()) * 8;
  for (auto _ : state) {
    for (int r = 0; r < 16; ++r) std::memset(pixels.data() + ((roll_row - 1) * 16 + r) * 640, 3, run);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(pixels.data());
}
BENCHMARK(print_roll_row_bound);

// The pixel runs of one print of the roll row, recorded.
std::vector<PixelRun> roll_row_runs() {
  BoardScreen board;
  PixelRunLog log;
  board.screen.surface->run_log = &log;
  locate_cursor(board.screen, roll_row, 1);
  print_text(board.screen, roll_text, false);
  return log.runs;
}

// The same rows as a loop of 8-byte stores, the floor of drawing on a surface the frame thread reads,
// and that loop unrolled: as many such stores as this processor takes.
void print_roll_row_floor(benchmark::State& state) {
  BoardScreen board;
  bench_report::replay_runs<bench_report::WordLoop::plain>(state, board.screen.surface->pixels.get(), roll_row_runs());
}
BENCHMARK(print_roll_row_floor);

void print_roll_row_unrolled(benchmark::State& state) {
  BoardScreen board;
  bench_report::replay_runs<bench_report::WordLoop::unrolled>(state, board.screen.surface->pixels.get(),
                                                              roll_row_runs());
}
BENCHMARK(print_roll_row_unrolled);

// A 101 x 100 box from (45, 90) to (145, 189).
void fill_box(benchmark::State& state) {
  BoardScreen board;
  for (auto _ : state) {
    draw_box(board.screen, 45, 90, 145, 189, 9, draw_mode_filled);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(fill_box);

void fill_box_bound(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(640 * 480);
  for (auto _ : state) {
    for (int y = 90; y < 190; ++y) std::memset(pixels.data() + y * 640 + 45, 9, 101);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(pixels.data());
}
BENCHMARK(fill_box_bound);

void clear_whole_screen(benchmark::State& state) {
  BoardScreen board;
  for (auto _ : state) {
    clear_screen(board.screen);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(clear_whole_screen);

void clear_whole_screen_bound(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(640 * 480);
  for (auto _ : state) {
    std::memset(pixels.data(), 0, pixels.size());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(pixels.data());
}
BENCHMARK(clear_whole_screen_bound);

const std::vector<PixelRun> whole_screen = {{0, 640 * 480, 0}};

void clear_whole_screen_floor(benchmark::State& state) {
  BoardScreen board;
  bench_report::replay_runs<bench_report::WordLoop::plain>(state, board.screen.surface->pixels.get(), whole_screen);
}
BENCHMARK(clear_whole_screen_floor);

void clear_whole_screen_unrolled(benchmark::State& state) {
  BoardScreen board;
  bench_report::replay_runs<bench_report::WordLoop::unrolled>(state, board.screen.surface->pixels.get(), whole_screen);
}
BENCHMARK(clear_whole_screen_unrolled);

void whole_number_text(benchmark::State& state) {
  float figure = 343;
  for (auto _ : state) {
    benchmark::DoNotOptimize(figure);
    TextValue text = number_to_text(figure);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(whole_number_text);

}  // namespace

int main(int argc, char** argv) {
  bench_report::initialize(&argc, &argv);
  bench_report::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const bool within = bench_report::print_ratios(
      reporter, {{"print_roll_row", "print_roll_row_floor", "printing a 62-byte roll row", 1.3},
                 {"print_roll_row", "print_roll_row_unrolled", "printing, against unrolled 8-byte stores", 0},
                 {"print_roll_row", "print_roll_row_bound", "printing, against memset", 0},
                 {"fill_box", "fill_box_bound", "filling a 101 x 100 box", 2.5},
                 {"clear_whole_screen", "clear_whole_screen_floor", "clear_screen", 1.3},
                 {"clear_whole_screen", "clear_whole_screen_unrolled", "clear_screen, against unrolled stores", 0},
                 {"clear_whole_screen", "clear_whole_screen_bound", "clear_screen, against memset", 0}});
  if (const auto n = reporter.median("whole_number_text")) std::printf("%-44s %12.1f\n", "number_to_text(343)", *n);
  benchmark::Shutdown();
  return within ? 0 : 1;
}
