// One whole board cycle at 40 counties, the phase frozen and no key waiting, against its bound, timed
// in turn in the same rounds: what the cycle draws (every box row and the frame's edges, every glyph
// cell of its texts), recorded from one cycle and replayed with nothing but the loads and stores it must
// do, the floor of drawing on a surface that another thread reads. And the cycle on the rehearsal clock
// against the same cycle on the real wall clock: at most 5% slower.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/word_stores.h"
#include "board/run_board.h"
#include "screen/clock_text.h"

namespace {

// 03:00:00 UTC on the morning after the election: every county has reported.
std::int64_t three_in_the_morning() { return 975286800; }

// The clocks a cycle reads: a fixed moment, or one of the two the running board may read, the real wall
// clock or the rehearsal clock from the present moment. For those two the zone is one where it is now
// three in the morning, so that the phase stands still as at the fixed moment.
enum class BoardClock { fixed, wall, rehearsal };

void set_zone_where_it_is_three_in_the_morning() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  int hours_ahead = ((3 - utc.tm_hour) % 24 + 24) % 24;
  if (hours_ahead > 12) hours_ahead -= 24;
  const std::string zone = "BENCH" + std::to_string(-hours_ahead);  // POSIX zones count hours west
  setenv("TZ", zone.c_str(), 1);
  tzset();
}

struct FrozenBoard {
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
  BoardState board;
  CountyData county_data;
  explicit FrozenBoard(BoardClock clock = BoardClock::fixed) {
    setenv("TZ", "UTC", 1);
    tzset();
    set_wall_clock(&three_in_the_morning);
    if (clock != BoardClock::fixed) {
      set_zone_where_it_is_three_in_the_morning();
      set_wall_clock(&read_system_clock);
    }
    if (clock == BoardClock::rehearsal)
      use_rehearsal_clock(read_system_clock(), 1, std::numeric_limits<std::int64_t>::max());
    draw_board_start_up(*runtime);
    run_board_cycle(*runtime, board, county_data);  // the count reaches 40
    run_board_cycle(*runtime, board, county_data);  // and the phase stands still
  }
  void cycle() { run_board_cycle(*runtime, board, county_data); }
};

// The log of one cycle.
PixelRunLog cycle_log() {
  FrozenBoard frozen;
  PixelRunLog log;
  frozen.runtime->screen.surface->run_log = &log;
  frozen.cycle();
  return log;
}

}  // namespace

int main() {
  using bench_report::clobber_memory;
  using bench_report::time_in_turn;
  FrozenBoard rehearsal(BoardClock::rehearsal), wall(BoardClock::wall), fixed;
  const PixelRunLog log = cycle_log();
  PixelWord* const words = fixed.runtime->screen.surface->pixels.get();

  const auto cycle = [&fixed] { fixed.cycle(), clobber_memory(); };
  const auto replay = [words, &log] { bench_report::store_log_as_words(words, log), clobber_memory(); };
  const bench_report::TimedPair drawing = time_in_turn(cycle, replay);

  // The two clocks in turn: each batch chooses its own before it runs.
  set_zone_where_it_is_three_in_the_morning();
  const std::int64_t rehearsal_start = read_system_clock();
  const auto on_rehearsal = [&rehearsal] { rehearsal.cycle(), clobber_memory(); };
  const auto on_wall = [&wall] { wall.cycle(), clobber_memory(); };
  const bench_report::TimedPair clocks = time_in_turn(
      on_rehearsal, on_wall,
      [rehearsal_start] { use_rehearsal_clock(rehearsal_start, 1, std::numeric_limits<std::int64_t>::max()); },
      [] { set_wall_clock(&read_system_clock); });

  // The bound is the same work as the cycle's drawing. Besides drawing, a cycle builds the roll's texts
  // and its figures and reads the clock, about a third more on this kind of machine (1.37 times). A bar
  // of 1.8 leaves room for the spread of that share across processors and under load, and catches a
  // cycle that draws twice (2.3 times) or does twice its work (2.7 times).
  const bool within = bench_report::print_pairs(
      {{"one board cycle, 40 counties", drawing, 1.8}, {"the cycle on the rehearsal clock", clocks, 1.05}});
  std::printf("%-44s %12zu %12zu\n", "box rows, glyph cells drawn", log.runs.size(), log.cells.size());
  std::printf("%-44s %12.0f\n", "cycles per second", 1e9 / drawing.own_ns);
  return within ? 0 : 1;
}
