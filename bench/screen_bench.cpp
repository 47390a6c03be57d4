// Drawing against its bound: the same pixel bytes written with memset in the runs they occupy on the
// surface. Each pair runs in the same process and the ratio is printed beside its bar.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "screen/box.h"
#include "screen/font_8x16.h"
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

// The same glyph rows written as plain, non-atomic 64-bit stores: the cost of the word stores themselves,
// which shows what the relaxed atomic stores add (nothing, on x86-64).
void print_roll_row_plain_words(benchmark::State& state) {
  static std::uint64_t masks[256][16];
  for (int code = 0; code < 256; ++code)
    for (int r = 0; r < 16; ++r)
      for (int n = 0; n < 8; ++n)
        if (font_8x16[code][r] & (0x80 >> n)) masks[code][r] |= 0xFFull << (8 * n);
  std::vector<std::uint64_t> words(640 * 480 / 8);
  const std::uint64_t paper = spread_byte(0), difference = paper ^ spread_byte(15);
  for (auto _ : state) {
    for (int r = 0; r < 16; ++r) {
      std::uint64_t* row = words.data() + ((roll_row - 1) * 16 + r) * 80;
      for (int k = 0; k < roll_text.length(); ++k) row[k] = paper ^ (difference & masks[roll_text.byte(k)][r]);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(words.data());
}
BENCHMARK(print_roll_row_plain_words);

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
  benchmark::Initialize(&argc, argv);
  bench_report::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const bool within = bench_report::print_ratios(reporter, {{"print_roll_row", "printing a 62-byte roll row", 3.0},
                                                            {"fill_box", "filling a 101 x 100 box", 2.5},
                                                            {"clear_whole_screen", "clear_screen", 2.5}});
  const double* atomic_words = reporter.find("print_roll_row");
  const double* plain_words = reporter.find("print_roll_row_plain_words");
  if (atomic_words != nullptr && plain_words != nullptr)
    std::printf("%-36s %12.1f %12.1f %7.2fx  (the same rows in plain 64-bit stores)\n", "printing, against word stores",
                *atomic_words, *plain_words, *atomic_words / *plain_words);
  if (const double* n = reporter.find("whole_number_text")) std::printf("%-36s %12.1f\n", "number_to_text(343)", *n);
  benchmark::Shutdown();
  return within ? 0 : 1;
}
