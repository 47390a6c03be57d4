// One whole board cycle at 40 counties, the phase frozen and no key waiting, against its bounds: the
// same pixel runs the cycle writes (every text as its 16 pixel-row runs, every box row, the frame's
// edges), recorded from one cycle and replayed as a loop of 8-byte stores, the floor of drawing on a
// surface that another thread reads; and, for information, that loop unrolled, and memset. And the
// cycle on the rehearsal clock against the same cycle on the real wall clock: at most 5% slower.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void run_cycles(benchmark::State& state, BoardClock clock) {
  FrozenBoard frozen(clock);
  for (auto _ : state) {
    frozen.cycle();
    benchmark::ClobberMemory();
  }
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void board_cycle(benchmark::State& state) { run_cycles(state, BoardClock::fixed); }
BENCHMARK(board_cycle);

void board_cycle_rehearsal_clock(benchmark::State& state) { run_cycles(state, BoardClock::rehearsal); }
BENCHMARK(board_cycle_rehearsal_clock);

void board_cycle_wall_clock(benchmark::State& state) { run_cycles(state, BoardClock::wall); }
BENCHMARK(board_cycle_wall_clock);

// The pixel runs of one cycle, recorded.
std::vector<PixelRun> cycle_runs() {
  FrozenBoard frozen;
  PixelRunLog log;
  frozen.runtime->screen.surface->run_log = &log;
  frozen.cycle();
  return log.runs;
}

void board_cycle_bound(benchmark::State& state) {
  const std::vector<PixelRun> runs = cycle_runs();
  std::size_t bytes = 0;
  for (const PixelRun& run : runs) bytes += run.count;
  std::vector<std::uint8_t> pixels(640 * 480);
  for (auto _ : state) {
    for (const PixelRun& run : runs) std::memset(pixels.data() + run.offset, run.value, run.count);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(pixels.data());
  state.counters["runs"] = static_cast<double>(runs.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(board_cycle_bound);

void board_cycle_floor(benchmark::State& state) {
  FrozenBoard board;
  bench_report::replay_runs<bench_report::WordLoop::plain>(state, board.runtime->screen.surface->pixels.get(),
                                                           cycle_runs());
}
BENCHMARK(board_cycle_floor);

void board_cycle_unrolled(benchmark::State& state) {
  FrozenBoard board;
  bench_report::replay_runs<bench_report::WordLoop::unrolled>(state, board.runtime->screen.surface->pixels.get(),
                                                              cycle_runs());
}
BENCHMARK(board_cycle_unrolled);

}  // namespace

int main(int argc, char** argv) {
  bench_report::initialize(&argc, &argv);
  bench_report::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool within = bench_report::print_ratios(
      reporter, {{"board_cycle", "board_cycle_floor", "one board cycle, 40 counties", 1.5},
                 {"board_cycle", "board_cycle_unrolled", "the cycle, against unrolled 8-byte stores", 0},
                 {"board_cycle", "board_cycle_bound", "the cycle, against memset", 0},
                 {"board_cycle_rehearsal_clock", "board_cycle_wall_clock", "the cycle on the rehearsal clock", 1.05}});
  if (const auto cycle = reporter.median("board_cycle"))
    std::printf("%-44s %12.0f\n", "cycles per second", 1e9 / *cycle);
  benchmark::Shutdown();
  return within ? 0 : 1;
}
