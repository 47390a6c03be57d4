// Building frames against their bounds, timed in turn in the same rounds: a changed surface against
// memcpy of the whole true-colour frame, and the check of an unchanged surface against the same compare
// as a plain loop of 8-byte loads, which is how the surface may be read while another thread writes it
// (memcmp for information).

#include <cstdio>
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

// The surface and its cached copy, compared word by word, and then the palettes.
__attribute__((noinline)) bool same_as_cache(const Surface& surface, const FrameCache& cache) {
  const std::uint32_t word_count = cache.size / pixels_per_word;
  for (std::uint32_t i = 0; i < word_count; ++i)
    if (surface.pixels[i].load(std::memory_order_relaxed) != cache.pixels[i]) return false;
  for (std::size_t c = 0; c < cache.palette.size(); ++c)
    if (surface.palette[c].load() != cache.palette[c]) return false;
  return true;
}

}  // namespace

int main() {
  using bench_report::clobber_memory;
  using bench_report::time_in_turn;
  BoardFrames changing, unchanged;
  int ink = 0;
  const auto build_changed = [&changing, &ink] {
    draw_box(changing.screen, 0, 0, 0, 0, static_cast<ColourIndex>(++ink & 15), draw_mode_filled);
    build_frame(changing.frames, changing.screen);
    choose_frame_to_show(changing.frames);  // as the window does, so slots come free again
  };
  std::vector<std::uint8_t> from(frame_bytes, 1), to(frame_bytes);
  const auto copy_frame = [&] { std::memcpy(to.data(), from.data(), frame_bytes), clobber_memory(); };
  const auto check_unchanged = [&unchanged] { build_frame(unchanged.frames, unchanged.screen), clobber_memory(); };
  const auto compare_words = [&unchanged] {
    volatile bool same = same_as_cache(*unchanged.screen.surface, unchanged.frames.cache);
    static_cast<void>(same);
  };
  std::vector<std::uint8_t> a(surface_bytes, 3), b(surface_bytes, 3);
  const auto compare_bytes = [&] {
    volatile int order = std::memcmp(a.data(), b.data(), surface_bytes);
    static_cast<void>(order);
    clobber_memory();
  };
  // A changed frame is each pixel looked up in the palette and written out, 4 bytes for each byte read:
  // memcpy of the frame writes as much and reads four times as much, and the lookups on vectors come at
  // about its speed (1.0 to 1.5 times). Twice the work of a pixel goes over the bar of 2.
  const bool within = bench_report::print_pairs(
      {{"build_frame of a changed surface",
        time_in_turn(build_changed, copy_frame, bench_report::nothing_first, bench_report::nothing_first, 100), 2.0},
       {"build_frame of an unchanged surface", time_in_turn(check_unchanged, compare_words), 1.3},
       {"unchanged surface, against memcmp", time_in_turn(check_unchanged, compare_bytes), 0}});
  return within ? 0 : 1;
}
