#pragma once
// The board on a screen of its own, without a display, driven through the clock seam: each cycle is
// given the clock readings it makes, in order. The time zone is UTC, so readings are plain seconds.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board/run_board.h"
#include "screen/clock_text.h"
#include "tests/support/screen_text.h"

namespace test_support {

// Seconds since the epoch at a time of the election night: day 0 is 26 November 2000, day 1 the 27th.
constexpr std::int64_t at(int hours, int minutes, int seconds, int day = 0) {
  return 975196800 + day * 86400 + hours * 3600 + minutes * 60 + seconds;
}

// The readings the board's clock gives, one each; when they run out the last one repeats.
struct ClockReadings {
  static inline std::deque<std::int64_t> pending;
  static inline std::int64_t last = at(12, 0, 0);
  static inline int taken = 0;
  static std::int64_t read() {
    ++taken;
    if (!pending.empty()) {
      last = pending.front();
      pending.pop_front();
    }
    return last;
  }
};

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    ClockReadings::pending.clear();
    ClockReadings::taken = 0;
    set_wall_clock(&ClockReadings::read);
  }
  void TearDown() override { set_wall_clock(nullptr); }

  void start_up() { draw_board_start_up(runtime()); }
  // One cycle whose every clock reading is `time`.
  void cycle_at(std::int64_t time) { cycle_with_readings({time}); }
  // One cycle that takes these readings in turn, then the last one again.
  void cycle_with_readings(const std::vector<std::int64_t>& readings) {
    ClockReadings::pending.assign(readings.begin(), readings.end());
    run_board_cycle(runtime(), board, county_data);
  }

  Runtime& runtime() { return *runtime_; }
  Screen& screen() { return runtime_->screen; }
  const Surface& surface() { return *runtime_->screen.surface; }
  Image image() { return surface_image(surface()); }
  std::uint32_t paper() { return surface().palette[0].load(); }
  std::string row_text(int row) { return read_row(image(), row, paper()); }
  std::string text_at(int row, int column, int length) { return read_text(image(), row, column, length, paper()); }

  // Kept on the heap and, like the program's, never released while a thread may still use it.
  std::unique_ptr<Runtime> runtime_ = std::make_unique<Runtime>();
  BoardState board;
  CountyData county_data;
};

}  // namespace test_support
