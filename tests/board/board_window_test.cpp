// The real election-board under an X server of its own, with the wall clock run from a chosen moment
// by libfaketime: what its window shows, read back from the window's pixels, and how it ends.

#include "tests/support/board_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/run_board.h"
#include "board/vote_model.h"

namespace test_support {
namespace {

XServer* x_server = nullptr;

class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { x_server = new XServer(); }
  void TearDown() override { delete x_server; }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

constexpr std::uint32_t white = board_white;

// The figures as the window shows them: each number read from the text after its label.
struct ShownFigures {
  std::string time;
  std::vector<int> figures;  // rows 5, 14 to 16 and 18 to 20, left to right
  bool operator==(const ShownFigures&) const = default;
};

int number_at(const Image& image, int row, int column) {
  const std::string text = read_text(image, row, column, 5, white);
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return -1;
  }
}

// Where each figure's text begins: just after its label.
const std::vector<std::pair<int, int>> figure_cells = {
    {5, 13},  {5, 38},  {5, 63},   // CDR, ANL, USD
    {14, 14}, {15, 14}, {16, 14},  // PNTCD, PNL, PNL-CD seats
    {14, 39}, {15, 39},            // PAC, PL-93
    {14, 64}, {15, 64},            // PSDR, PD
    {18, 22}, {19, 22}, {20, 22},  // the three candidates
};

ShownFigures read_figures(const Image& image) {
  ShownFigures shown{read_text(image, 2, 70, 8, white), {}};
  for (const auto& [row, column] : figure_cells) shown.figures.push_back(number_at(image, row, column));
  return shown;
}

// The same figures from the vote model at a phase.
std::vector<int> model_figures(float phase) {
  static Runtime* runtime = new Runtime;
  BoardState b;
  b.clock_phase = phase;
  compute_alliance_shares(*runtime, b);
  compute_member_parties_and_seats(*runtime, b);
  compute_candidate_shares(*runtime, b);
  const float figures[] = {b.cdr_percent,
                           b.anl_percent,
                           b.usd_percent,
                           seats_of(b.pntcd_percent),
                           seats_of(b.pnl_percent),
                           seats_of(b.pnlcd_percent),
                           b.pac_seats,
                           b.pl93_seats,
                           seats_of(b.psdr_percent),
                           seats_of(b.pd_percent),
                           b.first_candidate_percent,
                           b.second_candidate_percent,
                           b.third_candidate_percent};
  return std::vector<int>(std::begin(figures), std::end(figures));
}

float phase_of(const std::string& time) {
  int hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(time.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3) return -1;
  return static_cast<float>(hours * 360 + minutes * 60 + seconds);
}

class BoardInWindow : public ::testing::Test {
 protected:
  // The board with its clock running from `moment` ("2000-11-26 22:30:00"), in UTC.
  void start(const std::string& moment) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is not installed";
    process = start_board_at(ELECTION_BOARD, moment);
    const auto found = client.find_window("Untitled");
    ASSERT_TRUE(found) << process->standard_error();
    window = *found;
    ASSERT_TRUE(client.wait_for_size(window, 640, 480));
    ASSERT_TRUE(wait_until_board_placed(client, window));
  }
  // The next test must not find this window while the server is still taking it down.
  void TearDown() override {
    process.reset();
    if (window != 0) client.window_gone(window, 3s);
  }

  // A frame whose figures are those of `phase_for(clock line)`: frames may show a cycle half drawn,
  // and the figures change with the second, so look again until one is whole.
  ::testing::AssertionResult shows_figures_of(float (*phase_for)(const std::string& time), ShownFigures* last) {
    const auto deadline = Clock::now() + 5s;
    do {
      const Image image = client.capture(window);
      *last = read_figures(image);
      const float phase = phase_for(last->time);
      if (phase >= 0 && last->figures == model_figures(phase)) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(30ms);
    } while (Clock::now() < deadline);
    write_png("board_window.png", client.capture(window));
    std::string shown;
    for (const int figure : last->figures) shown += " " + std::to_string(figure);
    return ::testing::AssertionFailure() << "at " << last->time << " the window shows" << shown
                                         << " (saved as board_window.png)";
  }

  XClient client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
};

TEST_F(BoardInWindow, ShowsTheFiguresOfThePhaseItsOwnClockLineShows) {
  start("2000-11-26 22:30:00");
  ShownFigures shown;
  EXPECT_TRUE(shows_figures_of(&phase_of, &shown));
  EXPECT_GE(shown.time, "22:30:00");
  EXPECT_LE(shown.time, "22:30:09");
  if (shown.time == "22:30:00") {  // phase 9720
    EXPECT_EQ(shown.figures, (std::vector<int>{55, 7, 38, 89, 30, 68, 13, 13, 106, 24, 40, 18, 42}));
  }
  const Image image = client.capture(window);
  EXPECT_EQ(read_text(image, 1, 70, 10, white), "11-26-2000");
  EXPECT_EQ(read_row(image, 22, white), "Judete  25 / 40");
  EXPECT_EQ(read_row(image, 26, white), "  Constanta Satu-Mare Bistrita-Nasaud Neamt");
  EXPECT_EQ(read_row(image, 27, white), "");
}

TEST_F(BoardInWindow, StartedAtThreeShowsAllCountiesAndTheFrozenFigures) {
  start("2000-11-27 03:00:00");
  ShownFigures shown;
  EXPECT_TRUE(shows_figures_of([](const std::string&) { return 8640.0f; }, &shown));
  EXPECT_EQ(shown.figures, (std::vector<int>{38, 18, 44, 85, 20, 24, 32, 32, 102, 48, 41, 19, 40}));
  EXPECT_EQ(shown.time.substr(0, 5), "03:00");
  const Image image = client.capture(window);
  EXPECT_EQ(read_row(image, 22, white), "Judete  40 / 40");
  EXPECT_EQ(read_row(image, 23, white), "  Botosani Hunedoara Sibiu Mehedinti Mures Ialomita Arad");
  EXPECT_EQ(read_row(image, 28, white), "  Braila Bihor Isai Giurgiu Brasov");
}

TEST_F(BoardInWindow, ExclamationMarkThenAnyKeyEndsItWithStatusZero) {
  start("2000-11-26 21:00:00");
  client.set_input_focus(window);
  ASSERT_TRUE(client.wait_for_focus(window));
  client.type_key("1", {"Shift_L"});
  const auto deadline = Clock::now() + 3s;
  std::string bottom;
  while ((bottom = read_row(client.capture(window), 30, white)) != "Press any key to continue" &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(bottom, "Press any key to continue");
  EXPECT_FALSE(process->wait_exit(300ms)) << "ended before the key";

  const auto typed = Clock::now();
  client.type_key("space");
  const auto status = process->wait_exit(1s);
  ASSERT_TRUE(status) << "still running a second after the key";
  EXPECT_EQ(*status, 0) << process->standard_error();
  std::printf(
      "ended %lld ms after the key\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count()));
}

TEST_F(BoardInWindow, CloseRequestEndsItWithStatusZero) {
  start("2000-11-26 23:00:00");
  client.send_close_request(window);
  const auto status = process->wait_exit(1s);
  ASSERT_TRUE(status) << "still running a second after the close request";
  EXPECT_EQ(*status, 0) << process->standard_error();
}

}  // namespace
}  // namespace test_support
