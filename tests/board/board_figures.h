#pragma once
// What the board's window shows, read back as figures and compared with the vote model, and the
// county roll as 40 counties leave it.

#include <cstdio>
#include <string>
#include <vector>

#include "board/run_board.h"
#include "board/vote_model.h"
#include "tests/board/full_roll.h"
#include "tests/support/board_window.h"

namespace test_support {

// The figures as the window shows them: each number read from the text after its label.
struct ShownFigures {
  std::string time;
  std::vector<int> figures;  // rows 5, 14 to 16 and 18 to 20, left to right
  bool operator==(const ShownFigures&) const = default;
};

inline int number_at(const Image& image, int row, int column) {
  const std::string text = read_text(image, row, column, 5, board_white);
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return -1;
  }
}

// Where each figure's text begins: just after its label.
inline const std::vector<std::pair<int, int>> figure_cells = {
    {5, 13},  {5, 38},  {5, 63},   // CDR, ANL, USD
    {14, 14}, {15, 14}, {16, 14},  // PNTCD, PNL, PNL-CD seats
    {14, 39}, {15, 39},            // PAC, PL-93
    {14, 64}, {15, 64},            // PSDR, PD
    {18, 22}, {19, 22}, {20, 22},  // the three candidates
};

inline ShownFigures read_figures(const Image& image) {
  ShownFigures shown{read_text(image, 2, 70, 8, board_white), {}};
  for (const auto& [row, column] : figure_cells) shown.figures.push_back(number_at(image, row, column));
  return shown;
}

// The same figures from the vote model at a phase.
inline std::vector<int> model_figures(float phase) {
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

inline float phase_of(const std::string& time) {
  int hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(time.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3) return -1;
  return static_cast<float>(hours * 360 + minutes * 60 + seconds);
}

}  // namespace test_support
