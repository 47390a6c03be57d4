// The surface is shared with the frame thread: its replacement is fenced by the mode-change hand-shake,
// and everything else is read while the program thread draws. Also built for ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "screen/box.h"
#include "screen/surface.h"
#include "screen/text_print.h"
#include "tests/support/surface_picture.h"

namespace {

using namespace std::chrono_literals;

TEST(ModeChangeHandShake, WaitsForTheFrameThreadToStandAside) {
  HostFlags flags;
  Screen screen{flags};
  const Surface* start_screen = screen.visible.load();
  screen.frame_thread_started.store(1);

  std::atomic<bool> replaced_early{false};
  std::atomic<bool> replaced_while_granted{false};
  std::thread frame_thread([&] {
    // Plays the frame thread's side: it grants a request only between two builds.
    while (screen.mode_change_state.load() != 1) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    replaced_early = screen.visible.load() != start_screen;
    screen.mode_change_state.store(2);
    while (screen.mode_change_state.load() == 2) std::this_thread::yield();
    replaced_while_granted = screen.visible.load() != start_screen;
  });

  set_screen_mode(screen, graphics_mode);
  frame_thread.join();

  EXPECT_FALSE(replaced_early.load());
  EXPECT_TRUE(replaced_while_granted.load());
  EXPECT_EQ(screen.mode_change_state.load(), 0);
  EXPECT_EQ(screen.visible.load(), screen.surface.get());
  EXPECT_EQ(screen.surface->mode, 12);
}

TEST(ModeChangeHandShake, IsSkippedBeforeTheFrameThreadStarts) {
  HostFlags flags;
  Screen screen{flags};
  const Surface* start_screen = screen.visible.load();
  set_screen_mode(screen, graphics_mode);  // would wait for ever if it asked
  EXPECT_EQ(screen.mode_change_state.load(), 0);
  EXPECT_EQ(screen.surface->mode, 12);
  // A frame thread that started meanwhile may still read the start-up screen: it stays allocated.
  EXPECT_EQ(screen.retired.get(), start_screen);
}

// A second thread keeps copying the pixels and the palette, as the frame thread does, while text,
// boxes, scrolls and palette changes are drawn.
TEST_F(GraphicsScreen, FrameReadsWhileTheProgramDraws) {
  const Surface& shown = *screen.visible.load();

  std::atomic<bool> drawing{true};
  std::atomic<int> copies{0};
  std::thread frame_thread([&] {
    std::vector<std::uint8_t> pixels(640 * 480);
    std::uint32_t palette[16];
    while (drawing.load() || copies.load() == 0) {
      copy_pixels(shown, pixels.data());
      for (int i = 0; i < 16; ++i) palette[i] = shown.palette[i].load();
      copies.fetch_add(1);
    }
    (void)palette;
  });

  for (int cycle = 0; cycle < 60; ++cycle) {
    set_palette(screen, cycle % 16, static_cast<std::uint32_t>(cycle));
    locate_cursor(screen, 22, 1);
    print_text(screen, "Judete  25 / 40 ", true);
    locate_cursor(screen, 29, 1);
    print_text(screen, "Alba Arad Arges Bacau Bihor Bistrita Botosani", true);  // scrolls
    draw_box(screen, 45.5f, 191, 145, 195, 9, draw_mode_filled);
    draw_box(screen, 20, 54, 555, 260, 2, draw_mode_outline);
  }
  drawing = false;
  frame_thread.join();
  EXPECT_GT(copies.load(), 0);
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

}  // namespace
