// Drawing against its bound: the same pixel bytes written with memset in the runs they occupy on the
// surface. Each pair runs in the same process and the ratio is printed beside its bar.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// Keeps each benchmark's time per iteration as it prints it.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        nanoseconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e9;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const struct {
    const char* name;
    const char* what;
    double bar;
  } pairs[] = {{"print_roll_row", "printing a 62-byte roll row", 3.0},
               {"fill_box", "filling a 101 x 100 box", 2.5},
               {"clear_whole_screen", "clear_screen", 2.5}};
  bool within = true;
  std::printf("\n%-30s %10s %10s %8s %6s\n", "operation", "ns", "bound ns", "ratio", "bar");
  for (const auto& pair : pairs) {
    const auto own = reporter.nanoseconds.find(pair.name);
    const auto bound = reporter.nanoseconds.find(std::string(pair.name) + "_bound");
    if (own == reporter.nanoseconds.end() || bound == reporter.nanoseconds.end()) continue;
    const double ratio = own->second / bound->second;
    within = within && ratio <= pair.bar;
    std::printf("%-30s %10.1f %10.1f %7.2fx %5.1fx %s\n", pair.what, own->second, bound->second, ratio, pair.bar,
                ratio <= pair.bar ? "ok" : "OVER");
  }
  const auto atomic_words = reporter.nanoseconds.find("print_roll_row");
  const auto plain_words = reporter.nanoseconds.find("print_roll_row_plain_words");
  if (atomic_words != reporter.nanoseconds.end() && plain_words != reporter.nanoseconds.end())
    std::printf("%-30s %10.1f %10.1f %7.2fx  (the same rows in plain 64-bit stores)\n", "printing, against word stores",
                atomic_words->second, plain_words->second, atomic_words->second / plain_words->second);
  if (const auto n = reporter.nanoseconds.find("whole_number_text"); n != reporter.nanoseconds.end())
    std::printf("%-30s %10.1f\n", "number_to_text(343)", n->second);
  benchmark::Shutdown();
  return within ? 0 : 1;
}
