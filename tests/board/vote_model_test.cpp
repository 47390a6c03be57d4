// The vote model against the worked figures, its invariants and ranges over every phase the board
// can use, and the phases where single precision decides the figures.

#include "board/vote_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "board/run_board.h"
#include "screen/text_value.h"

namespace {

// The eighteen figures of one phase, in the order of the worked examples.
struct Figures {
  float usd, cdr, anl, pntcd, pnl, pnlcd, psdr, pd;
  float seats_pntcd, seats_pnl, seats_pnlcd, seats_psdr, seats_pd, pac, pl93;
  float first, second, third;
  bool operator==(const Figures&) const = default;
};

void PrintTo(const Figures& f, std::ostream* out) {
  *out << f.usd << " " << f.cdr << " " << f.anl << " | " << f.pntcd << " " << f.pnl << " " << f.pnlcd << " " << f.psdr
       << " " << f.pd << " | " << f.seats_pntcd << " " << f.seats_pnl << " " << f.seats_pnlcd << " " << f.seats_psdr
       << " " << f.seats_pd << " " << f.pac << " " << f.pl93 << " | " << f.first << " " << f.second << " " << f.third;
}

// The model as the cycle computes it: the alliance shares, the member parties and seats, and the
// candidate shares, on a state holding the phase.
BoardState model_at(Runtime& runtime, float phase) {
  BoardState board;
  board.clock_phase = phase;
  compute_alliance_shares(runtime, board);
  compute_member_parties_and_seats(runtime, board);
  compute_candidate_shares(runtime, board);
  return board;
}

Figures figures_of(const BoardState& b) {
  return {b.usd_percent,
          b.cdr_percent,
          b.anl_percent,
          b.pntcd_percent,
          b.pnl_percent,
          b.pnlcd_percent,
          b.psdr_percent,
          b.pd_percent,
          seats_of(b.pntcd_percent),
          seats_of(b.pnl_percent),
          seats_of(b.pnlcd_percent),
          seats_of(b.psdr_percent),
          seats_of(b.pd_percent),
          b.pac_seats,
          b.pl93_seats,
          b.first_candidate_percent,
          b.second_candidate_percent,
          b.third_candidate_percent};
}

class VoteModel : public ::testing::Test {
 protected:
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
};

TEST_F(VoteModel, GivesTheWorkedFigures) {
  struct Case {
    float phase;
    Figures expected;
  };
  const Case cases[] = {
      {8640, {44, 38, 18, 25, 6, 7, 30, 14, 85, 20, 24, 102, 48, 32, 32, 41, 19, 40}},   // frozen; 20:24:00
      {9720, {38, 55, 7, 26, 9, 20, 31, 7, 89, 30, 68, 106, 24, 13, 13, 40, 18, 42}},    // 22:30:00
      {3960, {43, 52, 5, 25, 18, 9, 24, 19, 85, 61, 30, 82, 65, 10, 10, 44, 13, 43}},    // 11:00:00, corrected
      {0, {46, 43, 11, 28, 7, 8, 42, 4, 96, 24, 27, 144, 13, 19, 20, 50, 6, 44}},        // 00:00:00
      {9577, {47, 48, 5, 18, 8, 22, 42, 5, 61, 27, 75, 144, 17, 9, 10, 46, 8, 46}},      // 22:27:37, corrected
      {11561, {46, 48, 6, 32, 11, 5, 26, 20, 109, 37, 17, 89, 68, 11, 12, 43, 14, 43}},  // 23:54:41, corrected
  };
  for (const Case& c : cases) EXPECT_EQ(figures_of(model_at(*runtime, c.phase)), c.expected) << "phase " << c.phase;
}

// ANL's correction at its edge, against a model of the alliance steps written here: the correction is
// taken when ANL is below 5, so a phase where it comes out at exactly 5 keeps it, and one at 4 does not.
TEST_F(VoteModel, TheAnlCorrectionTakesFourButNotFive) {
  struct Alliances {
    float usd, cdr, anl_before, cdr_after, anl_after;
  };
  const auto single = [](double value) { return static_cast<float>(value); };
  const auto alliances = [&](float p) {
    Alliances a{};
    const float usd_argument = (5000.0f + p) / 80.0f;
    a.usd = 40.0f + std::floor(7.0f * single(std::cos(static_cast<double>(usd_argument))));
    const float rest = 100.0f - a.usd;
    const float cdr_argument = (5000.0f + p) / 100.0f;
    const float wave = single(std::sin(static_cast<double>(cdr_argument))) * (rest / 6.0f);
    const float doubled_third = (rest / 3.0f) * 2.0f;
    a.cdr = std::floor((wave + doubled_third) + 10.0f);
    a.anl_before = 100.0f - (a.cdr + a.usd);
    a.cdr_after = a.anl_before < 5.0f ? a.cdr - 5.0f : a.cdr;
    a.anl_after = 100.0f - (a.cdr_after + a.usd);
    return a;
  };
  // The first two phases of the board's range where ANL comes out at 4, 5 and 6 before the correction.
  std::map<float, std::vector<float>> phases_by_anl;
  for (int p = 0; p < 11880; ++p) {
    const float anl = alliances(static_cast<float>(p)).anl_before;
    if ((anl == 4 || anl == 5 || anl == 6) && phases_by_anl[anl].size() < 2)
      phases_by_anl[anl].push_back(static_cast<float>(p));
  }
  for (const float anl : {4.0f, 5.0f, 6.0f}) {
    ASSERT_EQ(phases_by_anl[anl].size(), 2u) << "no phase with ANL " << anl;
    for (const float phase : phases_by_anl[anl]) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << ", ANL " << anl << " before the correction");
      const Alliances expected = alliances(phase);
      const BoardState board = model_at(*runtime, phase);
      EXPECT_EQ(board.usd_percent, expected.usd);
      EXPECT_EQ(board.cdr_percent, expected.cdr_after);
      EXPECT_EQ(board.anl_percent, expected.anl_after);
      EXPECT_EQ(board.anl_percent, anl == 4 ? 9.0f : anl);
    }
  }
}

// Worked in double, these two phases would give other figures: the examples above pin single precision.
TEST_F(VoteModel, SinglePrecisionDecidesTheFiguresAtTwoPhases) {
  // 9577: cos of the single argument rounds to exactly 1, so 7 x cos is 7 and USD 47, not 46.
  const double usd_argument = static_cast<double>((5000.0f + 9577.0f) / 80.0f);
  EXPECT_EQ(40 + std::floor(7 * std::cos(usd_argument)), 46);
  EXPECT_EQ(single_cos((5000.0f + 9577.0f) / 80.0f), 1.0f);
  EXPECT_EQ(usd_share(9577), 47);

  // 11561: the sum of PNTCD's step rounds up to exactly 32 in single, 31.99... in double.
  const float cdr = 48;
  const double pntcd_in_double = cdr / 2.0 + std::cos(11561.0 / 230.0) * (cdr / 6.0);
  EXPECT_EQ(std::floor(pntcd_in_double), 31);
  EXPECT_EQ(pntcd_share(11561, cdr), 32);
}

TEST_F(VoteModel, AddsUpAndStaysInItsRangesAtEveryPhase) {
  std::map<std::string, std::pair<float, float>> seen;
  auto note = [&seen](const std::string& name, float value) {
    auto [place, fresh] = seen.try_emplace(name, value, value);
    place->second.first = std::min(place->second.first, value);
    place->second.second = std::max(place->second.second, value);
  };
  for (int phase = 0; phase <= 11879; ++phase) {
    const BoardState b = model_at(*runtime, static_cast<float>(phase));
    const Figures f = figures_of(b);
    SCOPED_TRACE("phase " + std::to_string(phase));
    ASSERT_EQ(f.cdr + f.anl + f.usd, 100);
    ASSERT_EQ(f.pntcd + f.pnl + f.pnlcd, f.cdr);
    ASSERT_EQ(f.psdr + f.pd, f.usd);
    ASSERT_EQ(f.seats_pntcd + f.seats_pnl + f.seats_pnlcd + f.seats_psdr + f.seats_pd + f.pac + f.pl93, 343);
    ASSERT_TRUE(f.pl93 == f.pac || f.pl93 == f.pac + 1) << f.pac << " " << f.pl93;
    ASSERT_EQ(f.first + f.second + f.third, 100);
    for (const float figure : {f.usd, f.cdr, f.anl, f.pntcd, f.pnl, f.pnlcd, f.psdr, f.pd, f.seats_pntcd, f.seats_pnl,
                               f.seats_pnlcd, f.seats_psdr, f.seats_pd, f.pac, f.pl93, f.first, f.second, f.third})
      ASSERT_EQ(figure, std::floor(figure));
    note("usd", f.usd), note("cdr", f.cdr), note("anl", f.anl), note("pntcd", f.pntcd), note("pnl", f.pnl);
    note("pnlcd", f.pnlcd), note("psdr", f.psdr), note("pd", f.pd), note("seats pntcd", f.seats_pntcd);
    note("seats pnl", f.seats_pnl), note("seats pnlcd", f.seats_pnlcd), note("seats psdr", f.seats_psdr);
    note("seats pd", f.seats_pd), note("pac", f.pac), note("pl93", f.pl93), note("first", f.first);
    note("second", f.second), note("third", f.third), note("remainder", b.candidate_remainder);
    // The shares before the correction: CDR's share as first worked out and what ANL would have been.
    const float cdr_before = cdr_share(static_cast<float>(phase), f.usd);
    note("cdr before", cdr_before), note("anl before", anl_share(cdr_before, f.usd));
  }
  const std::map<std::string, std::pair<float, float>> ranges = {
      {"usd", {33, 47}},        {"cdr", {37, 62}},         {"cdr before", {37, 65}},  {"anl", {5, 24}},
      {"anl before", {0, 24}},  {"pntcd", {12, 41}},       {"pnl", {4, 30}},          {"pnlcd", {5, 26}},
      {"psdr", {13, 42}},       {"pd", {3, 27}},           {"remainder", {33, 67}},   {"seats pntcd", {41, 140}},
      {"seats pnl", {13, 102}}, {"seats pnlcd", {17, 89}}, {"seats psdr", {44, 144}}, {"seats pd", {10, 92}},
      {"pac", {9, 42}},         {"pl93", {9, 43}},         {"third", {28, 49}},       {"first", {30, 51}},
      {"second", {2, 29}},
  };
  // The ranges are reached exactly.
  for (const auto& [name, range] : ranges) {
    EXPECT_EQ(seen[name].first, range.first) << name;
    EXPECT_EQ(seen[name].second, range.second) << name;
  }
}

}  // namespace
