// Building frames against their bounds: a changed surface against memcpy of the whole true-colour
// frame, and the check of an unchanged surface against the same compare as a plain loop of 8-byte
// loads, which is how the surface may be read while another thread writes it (memcmp for information).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_report.h"
#include "host/frames.h"
#include "screen/box.h"

namespace {

struct BoardFrames {
  HostFlags flags;
  Screen screen{flags};
  FrameSlots frames;
  BoardFrames() {
    set_screen_mode(screen, graphics_mode);
    for (int index = 0; index < 16; ++index)
      draw_box(screen, index * 40, 0, index * 40 + 39, 479, static_cast<ColourIndex>(index), draw_mode_filled);
    screen.frame_thread_started.store(1);
    build_frame(frames, screen);
  }
};

constexpr std::size_t frame_bytes = 640 * 480 * 4;
constexpr std::size_t surface_bytes = 640 * 480;

void build_changed_frame(benchmark::State& state) {
  BoardFrames board;
  int ink = 0;
  for (auto _ : state) {
    draw_box(board.screen, 0, 0, 0, 0, static_cast<ColourIndex>(++ink & 15), draw_mode_filled);
    build_frame(board.frames, board.screen);
    choose_frame_to_show(board.frames);  // as the window does, so slots come free again
  }
}
BENCHMARK(build_changed_frame);

void build_changed_frame_bound(benchmark::State& state) {
  std::vector<std::uint8_t> from(frame_bytes, 1), to(frame_bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), frame_bytes);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(to.data());
}
BENCHMARK(build_changed_frame_bound);

void check_unchanged_surface(benchmark::State& state) {
  BoardFrames board;
  for (auto _ : state) build_frame(board.frames, board.screen);
}
BENCHMARK(check_unchanged_surface);

void check_unchanged_surface_bound(benchmark::State& state) {
  std::vector<std::uint8_t> a(surface_bytes, 3), b(surface_bytes, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), surface_bytes));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(check_unchanged_surface_bound);

// The surface and its cached copy, compared word by word, and then the palettes.
__attribute__((noinline)) bool same_as_cache(const Surface& surface, const FrameCache& cache) {
  const std::uint32_t word_count = cache.size / pixels_per_word;
  for (std::uint32_t i = 0; i < word_count; ++i)
    if (surface.pixels[i].load(std::memory_order_relaxed) != cache.pixels[i]) return false;
  for (std::size_t c = 0; c < cache.palette.size(); ++c)
    if (surface.palette[c].load() != cache.palette[c]) return false;
  return true;
}

void check_unchanged_surface_floor(benchmark::State& state) {
  BoardFrames board;
  for (auto _ : state) benchmark::DoNotOptimize(same_as_cache(*board.screen.surface, board.frames.cache));
}
BENCHMARK(check_unchanged_surface_floor);

}  // namespace

int main(int argc, char** argv) {
  bench_report::initialize(&argc, &argv);
  bench_report::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool within = bench_report::print_ratios(
      reporter,
      {{"build_changed_frame", "build_changed_frame_bound", "build_frame of a changed surface", 2.0},
       {"check_unchanged_surface", "check_unchanged_surface_floor", "build_frame of an unchanged surface", 1.3},
       {"check_unchanged_surface", "check_unchanged_surface_bound", "unchanged surface, against memcmp", 0}});
  benchmark::Shutdown();
  return within ? 0 : 1;
}
