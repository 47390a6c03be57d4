// The reporting clock through whole board cycles: each cycle is given its clock readings, and the
// phase and count are checked after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board/board_fixture.h"

namespace test_support {
namespace {

struct Cycle {
  std::vector<std::int64_t> readings;  // one time for every reading, or each reading in turn
  float phase;
  float count;
  int readings_taken;  // by the cycle: date and time lines, then the clock's own
};

struct Run {
  std::string name;
  std::vector<Cycle> cycles;
};

void PrintTo(const Run& run, std::ostream* out) { *out << run.name; }

class ReportingClock : public BoardTest, public ::testing::WithParamInterface<Run> {};

TEST_P(ReportingClock, GivesPhaseAndCountCycleByCycle) {
  start_up();
  int number = 0;
  for (const Cycle& cycle : GetParam().cycles) {
    ClockReadings::taken = 0;
    cycle_with_readings(cycle.readings);
    SCOPED_TRACE("cycle " + std::to_string(++number));
    EXPECT_EQ(board.clock_phase, cycle.phase);
    EXPECT_EQ(board.counties_reported, cycle.count);
    EXPECT_EQ(ClockReadings::taken, cycle.readings_taken);
  }
}

const Run runs[] = {
    {"ThroughTheNightAndTheNextDay",
     {
         {{at(19, 59, 0)}, 10380, 0, 9},  // the count after ten gives -1
         {{at(20, 0, 0)}, 7200, 0, 9},
         {{at(20, 5, 59)}, 7559, 0, 9},
         {{at(20, 6, 0)}, 7560, 1, 9},
         {{at(21, 0, 0)}, 7560, 10, 9},  // the same live phase as 20:06:00
         {{at(23, 54, 0)}, 11520, 39, 9},
         {{at(23, 59, 59)}, 11879, 39, 9},
         {{at(0, 0, 0, 1)}, 0, 40, 9},  // still sees the previous count of 39
         {{at(0, 0, 0, 1)}, 8640, 40, 9},
         {{at(9, 59, 59, 1)}, 8640, 40, 9},  // the count before ten gives 139
         {{at(10, 30, 0, 1)}, 8640, 40, 7},  // neither branch: the count stays
         {{at(11, 0, 0, 1)}, 8640, 0, 9},    // still sees the previous count of 40; the count after ten gives -90
         {{at(11, 0, 0, 1)}, 3960, 0, 9},
         {{at(19, 59, 0, 1)}, 10380, 0, 9},
     }},
    {"StartedAtHalfPastTenRunsPastEleven",
     {
         {{at(10, 30, 0)}, 5400, 0, 7},
         {{at(10, 59, 59)}, 7199, 0, 7},
         {{at(11, 0, 0)}, 3960, 0, 9},  // its count never reached 40: live at once
     }},
    {"StartedAtThreeFreezesFromTheSecondCycle",
     {
         {{at(3, 0, 0)}, 1080, 40, 9},
         {{at(3, 0, 1)}, 8640, 40, 9},
     }},
    // Readings of one cycle straddle midnight: every value comes from a reading of its own, in order.
    {"ReadingsStraddlingMidnight",
     {
         // date, time, hours 23, minutes and seconds of the new day; the hour test before ten then reads hour 0.
         {{at(23, 59, 59), at(23, 59, 59), at(23, 59, 59), at(0, 0, 0, 1)}, 8280, 40, 9},
     }},
    // The hour test before ten reads 09 and its hours reading 10: 10 x 10 + 40 + 0, cut to 40.
    {"ReadingsStraddlingTen",
     {
         {{at(9, 59, 59), at(9, 59, 59), at(9, 59, 59), at(9, 59, 59), at(9, 59, 59), at(9, 59, 59), at(10, 0, 0)},
          6839,
          40,
          9},
     }},
};

INSTANTIATE_TEST_SUITE_P(Runs, ReportingClock, ::testing::ValuesIn(runs),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace test_support
