// The board as drawn: whole pictures of it at the frozen phase, the edges of its bars and texts, the
// count line after the count falls, the cycle that takes "!", and the line numbers errors report.

#include "board/board_layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/end_program.h"
#include "runtime/message_box.h"
#include "screen/box.h"
#include "screen/text_print.h"
#include "tests/board/board_fixture.h"
#include "tests/board/golden_picture.h"

namespace test_support {
namespace {

using Layout = BoardTest;

TEST_F(Layout, WholeBoardAtTheFrozenPhaseMatchesItsPictures) {
  struct Case {
    std::string name;
    std::vector<std::int64_t> cycles;  // the time of each cycle after the start-up
    float counties;
  };
  const Case cases[] = {
      {"all_reported", {at(3, 0, 0, 1), at(3, 0, 1, 1)}, 40},  // frozen from the second cycle
      {"live_at_20_24", {at(20, 24, 0)}, 4},                   // the frozen figures, live
      {"count_fallen_at_11", {at(3, 0, 0, 1), at(3, 0, 1, 1), at(11, 0, 0, 1)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime_ = std::make_unique<Runtime>();
    board = BoardState();
    start_up();
    for (const std::int64_t time : c.cycles) cycle_at(time);
    ASSERT_EQ(board.clock_phase, 8640);
    ASSERT_EQ(board.counties_reported, c.counties);
    EXPECT_TRUE(matches_golden(c.name, image(), paper()));
  }
}

// Pixel columns of one bar: the first and last pixel row of each colour from the top of the chart.
struct Band {
  int first_row, last_row;
  ColourIndex colour;
};

std::vector<Band> bands_at(const Surface& surface, int x, int from_row, int to_row) {
  std::vector<Band> bands;
  for (int y = from_row; y <= to_row; ++y) {
    const ColourIndex colour = pixel_at(surface, x, y);
    if (bands.empty() || bands.back().colour != colour) bands.push_back({y, y, colour});
    bands.back().last_row = y;
  }
  return bands;
}

bool operator==(const Band& a, const Band& b) {
  return a.first_row == b.first_row && a.last_row == b.last_row && a.colour == b.colour;
}
void PrintTo(const Band& band, std::ostream* out) {
  *out << "rows " << band.first_row << "-" << band.last_row << " colour " << band.colour;
}

TEST_F(Layout, TextsAtTheFrozenPhase) {
  start_up();
  cycle_at(at(20, 24, 0));
  struct Text {
    int row, column;
    std::string text;  // with the blank after each figure
  };
  const Text texts[] = {
      {1, 1, " election"},
      {1, 70, "11-26-2000"},
      {2, 1, " \xDF\xDF\xDF 2000"},
      {2, 70, "20:24:00"},
      {5, 10, "CDR 38 % "},
      {5, 35, "ANL 18 % "},
      {5, 60, "USD 44 % "},
      {14, 7, "PNTCD   85 "},
      {15, 7, "PNL     20 "},
      {16, 7, "PNL-CD  24 "},
      {14, 32, "PAC     32 "},
      {15, 32, "PL-93   32 "},
      {14, 58, "PSDR   102 "},
      {15, 58, "PD     48 "},
      {18, 1, "  Dorv VARDOLEMIRANTH 41 % "},
      {19, 1, "          Vek TERMALD 19 % "},
      {20, 1, "          Vek GORVANE 40 % "},
      {22, 1, "Judete  4 / 40 "},
      {23, 1, "  Botosani Hunedoara Sibiu Mehedinti "},
  };
  for (const Text& t : texts)
    EXPECT_EQ(text_at(t.row, t.column, static_cast<int>(t.text.size())), t.text) << "row " << t.row;
  // The date fills columns 70 to 79 and the line end takes the cursor on; column 80 stays blank.
  EXPECT_EQ(text_at(1, 70, 11), "11-26-2000 ");
  // CDR's 38 points: its front bar fills pixel rows 133 to 190, white above it up to row 90.
  EXPECT_EQ(bands_at(surface(), 90, 85, 190), (std::vector<Band>{{85, 132, 0}, {133, 190, 1}}));
}

// An odd share ends in a half pixel: the bar and its erase box round it to the even row, which either
// covers the bar's top row or leaves one row as it was. Drawn over colour 5 to see what is left.
TEST_F(Layout, AnOddShareLeavesTheHalfRowsAsTheRoundingGives) {
  start_up();
  draw_box(screen(), 20, 80, 560, 200, 5, draw_mode_filled);
  board.cdr_percent = 37, board.anl_percent = 18, board.usd_percent = 45;
  draw_alliance_bars(runtime(), board);
  // The CDR front bar fills rows 134 to 190 and its erase box, drawn after it, rows 90 to 134.
  EXPECT_EQ(bands_at(surface(), 90, 85, 192),
            (std::vector<Band>{{85, 89, 5}, {90, 134, 0}, {135, 190, 1}, {191, 192, 5}}));
  // The side bar fills rows 140 to 195 and its erase box rows 95 to 138: row 139 stays as it was.
  EXPECT_EQ(bands_at(surface(), 143, 85, 196),
            (std::vector<Band>{{85, 94, 5}, {95, 138, 0}, {139, 139, 5}, {140, 195, 9}, {196, 196, 5}}));
  // An even share meets its erase box exactly: ANL 18 fills rows 163 to 190.
  EXPECT_EQ(bands_at(surface(), 300, 85, 190), (std::vector<Band>{{85, 89, 5}, {90, 162, 0}, {163, 190, 6}}));
}

TEST_F(Layout, ACandidateBarOfFortyOneAndItsEraseBox) {
  start_up();
  draw_box(screen(), 200, 270, 600, 320, 5, draw_mode_filled);
  board.first_candidate_percent = 41, board.second_candidate_percent = 19, board.third_candidate_percent = 40;
  draw_candidate_bars(runtime(), board);
  auto colours_along = [this](int y) {
    std::vector<Band> bands;  // columns here, not rows
    for (int x = 215; x <= 525; ++x) {
      const ColourIndex colour = pixel_at(surface(), x, y);
      if (bands.empty() || bands.back().colour != colour) bands.push_back({x, x, colour});
      bands.back().last_row = x;
    }
    return bands;
  };
  EXPECT_EQ(colours_along(272), (std::vector<Band>{{215, 219, 5}, {220, 343, 1}, {344, 520, 0}, {521, 525, 5}}));
  EXPECT_EQ(colours_along(285), colours_along(272));
  EXPECT_EQ(colours_along(286), (std::vector<Band>{{215, 525, 5}}));  // between the bars
  EXPECT_EQ(colours_along(301), (std::vector<Band>{{215, 219, 5}, {220, 277, 6}, {278, 520, 0}, {521, 525, 5}}));
}

// The count falls from 40 to 0 at 11:00: the shorter count line leaves no "/ 400" behind.
TEST_F(Layout, TheCountLineAfterTheCountFalls) {
  start_up();
  cycle_at(at(23, 59, 59));
  EXPECT_EQ(row_text(22), "Judete  39 / 40");
  cycle_at(at(0, 0, 0, 1));
  EXPECT_EQ(row_text(22), "Judete  40 / 40");
  cycle_at(at(11, 0, 0, 1));
  EXPECT_EQ(row_text(22), "Judete  0 / 40");
  cycle_at(at(20, 59, 0, 1));
  EXPECT_EQ(row_text(22), "Judete  9 / 40");
  EXPECT_EQ(row_text(28), "  Braila Bihor Isai Giurgiu Brasov");  // the names stay
}

// "!" taken in a cycle: the prompt follows the count and roll of that cycle, while the bars and figures
// are still the previous cycle's. The board runs on a thread of its own, which end_program keeps.
TEST_F(Layout, TheCycleThatTakesTheExitKey) {
  struct Case {
    std::int64_t first, second;
    ColourIndex prompt_colour;  // the colour last set: the roll's, or the count line's with no roll
  };
  const Case cases[] = {
      {at(22, 30, 0), at(23, 0, 0), board_colour::clock},
      {at(20, 30, 0), at(11, 0, 0, 1), board_colour::count},
  };
  for (const Case& c : cases) {
    // What the screen shows after whole cycles at each time.
    std::unique_ptr<Runtime> before = std::make_unique<Runtime>(), after = std::make_unique<Runtime>();
    BoardState board_before, board_after;
    CountyData data_before, data_after;
    ClockReadings::pending.clear();
    ClockReadings::last = c.first;
    draw_board_start_up(*before);
    run_board_cycle(*before, board_before, data_before);
    draw_board_start_up(*after);
    run_board_cycle(*after, board_after, data_after);
    ClockReadings::last = c.second;
    run_board_cycle(*after, board_after, data_after);

    // The program: a cycle at the first time, "!" typed, a cycle at the second.
    Runtime* program = new Runtime;  // end_program never returns: the thread keeps it
    std::atomic<bool> second_cycle{false};
    ClockReadings::last = c.first;
    std::thread([&, program] {
      BoardState state;
      CountyData data;
      draw_board_start_up(*program);
      run_board_cycle(*program, state, data);
      put_key(program->keys, {'!', 2});
      ClockReadings::last = c.second;
      second_cycle = true;
      run_board_cycle(*program, state, data);
      ADD_FAILURE() << "the cycle went on after the exit key";
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto prompt_shown = [&] {  // the board's own surface exists once its first cycle is done
      if (!second_cycle) return false;
      const Surface& shown = *program->screen.surface;
      return read_row(surface_image(shown), 30, shown.palette[0].load()) == "Press any key to continue";
    };
    while (!prompt_shown() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(prompt_shown());

    // Rows 1 and 2 from column 70 and rows 22 to 28 are the second cycle's; the rest the first's.
    Image expected = surface_image(*before->screen.surface);
    const Image second = surface_image(*after->screen.surface);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool this_cycle = (y < 32 && x >= 69 * 8) || (y >= 21 * 16 && y < 28 * 16);
        if (this_cycle) expected.pixels[static_cast<std::size_t>(y) * 640 + x] = second.at(x, y);
      }
    locate_cursor(before->screen, 30, 1);
    set_text_color(before->screen, c.prompt_colour);
    print_text(before->screen, "Press any key to continue", false);
    const Image prompt = surface_image(*before->screen.surface);
    for (int y = 29 * 16; y < 480; ++y)
      for (int x = 0; x < 640; ++x) expected.pixels[static_cast<std::size_t>(y) * 640 + x] = prompt.at(x, y);
    EXPECT_EQ(first_difference(surface_image(*program->screen.surface), expected), "");
    program->flags.stop_requested = 1;  // the thread parks in end_program for good
  }
}

// Keys waiting are taken one a cycle; only the one byte "!" ends the program, in the cycle that takes it.
TEST_F(Layout, KeysBeforeTheExitKeyAreTakenOneACycleAndIgnored) {
  Runtime* program = new Runtime;  // kept by the thread that end_program parks
  std::atomic<int> cycles{0};
  ClockReadings::last = at(22, 30, 0);
  std::thread([program, &cycles] {
    BoardState state;
    CountyData data;
    draw_board_start_up(*program);
    const KeyEntry waiting[] = {{'a', 30}, {0, 59}, {'!', 2}, {'b', 48}};  // F1 is two bytes: 0 and 59
    for (const KeyEntry& key : waiting) put_key(program->keys, key);
    for (;;) {
      ++cycles;
      run_board_cycle(*program, state, data);
    }
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (program->flags.stop_requested.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    if (cycles.load() >= 3) {
      const Surface& shown = *program->screen.surface;
      if (read_row(surface_image(shown), 30, shown.palette[0].load()) == "Press any key to continue") break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(cycles.load(), 3);
  program->flags.stop_requested = 1;
}

// A run-time error is reported under the line of the statement it happened in.
std::vector<std::string> reports;
BoxAnswer record_report(std::string_view title, std::string_view text, BoxButtons, BoxOwner) {
  reports.push_back(std::string(title) + " | " + std::string(text.substr(0, text.find('\n'))));
  return BoxAnswer::yes;
}

std::int64_t unreadable_clock() { return -1; }

TEST_F(Layout, ErrorsAreReportedUnderTheirStatementsLines) {
  struct Case {
    std::string what;
    int text_rows;  // rows the screen has: a locate beyond them is an illegal call
    bool clock_fails;
    std::string first_report;
  };
  const Case cases[] = {
      {"the count line beyond the screen", 21, false, "Unhandled Error #5 | Line: 22 (in main module)"},
      {"the roll beyond the screen", 22, false, "Unhandled Error #5 | Line: 30 (in main module)"},
      {"the clock unreadable", 30, true, "Unhandled Error #5 | Line: 14 (in main module)"},
  };
  set_message_box_service(&record_report);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_ = std::make_unique<Runtime>();
    board = BoardState();
    start_up();
    Surface& surface = *runtime().screen.surface;
    surface.text_rows = c.text_rows;
    surface.bottom_row = static_cast<std::int16_t>(std::min(c.text_rows, 29));
    reports.clear();
    if (c.clock_fails) set_wall_clock(&unreadable_clock);
    cycle_at(at(23, 0, 0));
    set_wall_clock(&ClockReadings::read);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), c.first_report);
    EXPECT_EQ(runtime().flags.pending_error.load(), 0u);  // Yes goes on
  }
  set_message_box_service(nullptr);
}

}  // namespace
}  // namespace test_support
