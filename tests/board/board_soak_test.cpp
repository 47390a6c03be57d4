// Two days of election night in a few minutes: the real board under libfaketime, its clock run a
// thousand times fast from 10:30 on the first day to 12:00 on the third. Its window is sampled
// throughout, each sample checked against the reporting schedule and the vote model at the moment its
// own clock line shows, and its resident memory is followed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/reporting_clock.h"
#include "tests/board/board_figures.h"
#include "tests/support/x_server_environment.h"

namespace test_support {
namespace {

constexpr std::uint32_t white = board_white;
constexpr int day = 86400;
constexpr int hour = 3600;
constexpr int speed = 1000;
// Allowances in seconds of the fast clock. Each line reads the clock anew, the frame thread copies the
// surface while the board draws, and the window may show parts of two frames, so the lines of one
// frame may be of moments a little apart; a few milliseconds off the processor put a few fast seconds
// between them. A frame whose lines are within `lag` of its clock line is whole; one whose lines are
// further apart, up to `tear` (0.6 s of real time off the processor), whose figures are of two
// frames, or that holds a line half printed, is torn. A line that no moment within `tear` explains is
// wrong.
constexpr int lag = 3;
constexpr int tear = 600;
constexpr int start_moment = 10 * hour + 30 * 60;  // 10:30 on 26 November
constexpr int end_moment = 2 * day + 12 * hour;    // 12:00 on 28 November

// Counties reported at a time of day, as the schedule states it: none from 11:00 until 20:05, one
// more every six minutes from 20:06 until 23:54, all 40 from midnight through 10:59.
int scheduled_count(int time_of_day) {
  const int hours = time_of_day / hour, minutes = time_of_day / 60 % 60;
  if (hours < 11) return 40;
  if (hours < 20) return 0;
  return ((hours - 20) * 60 + minutes) / 6;
}

// The board's count goes to 40 only at midnight: started at 10:30, it shows none until then.
int expected_count(int moment) { return moment < day && moment % day < 11 * hour ? 0 : scheduled_count(moment % day); }

// The phase the figures follow: the time of day, which stands still at 8640 while all 40 have
// reported after the first midnight.
float live_phase(int time_of_day) {
  return static_cast<float>(time_of_day / hour * 360 + time_of_day / 60 % 60 * 60 + time_of_day % 60);
}
float expected_phase(int moment) {
  const int time_of_day = moment % day;
  return moment >= day && time_of_day < 11 * hour ? frozen_clock_phase : live_phase(time_of_day);
}

// The board takes the hours, the minutes and the seconds each from a reading of the clock of its own,
// in that order, so a cycle whose readings straddle the turn of an hour works with the hour before and
// the minutes and seconds after it.
int hour_before(int time_of_day) { return (time_of_day / hour + 23) % 24; }
float straddled_phase(int time_of_day) {
  return static_cast<float>(hour_before(time_of_day) * 360 + time_of_day / 60 % 60 * 60 + time_of_day % 60);
}

// The phases whose figures a cycle at a moment shows. The first cycle after midnight and after 11:00
// still has the phase as the count before it left it, and a board kept off the processor may run that
// cycle a little late: up to `tear` seconds after, both phases may be shown. Up to `tear` seconds after
// the turn of an hour, a live phase may be that of readings straddling it.
std::vector<float> phases_at(int moment) {
  std::vector<float> phases = {expected_phase(moment)};
  const int time_of_day = moment % day;
  if (time_of_day < tear || (time_of_day >= 11 * hour && time_of_day < 11 * hour + tear))
    phases.insert(phases.end(), {frozen_clock_phase, live_phase(time_of_day)});
  if (time_of_day % hour < tear && phases.back() != frozen_clock_phase) phases.push_back(straddled_phase(time_of_day));
  return phases;
}

// The counts a cycle at a moment shows: the schedule's, and up to `tear` seconds after the turn of an
// hour the counts of readings straddling it. After ten the count is worked from an hour tested and
// read before the turn with the minutes after it; at midnight the test may read 23 and the hours 0,
// which counts none.
std::vector<int> counts_at(int moment) {
  std::vector<int> counts = {expected_count(moment)};
  const int time_of_day = moment % day;
  if (time_of_day % hour >= tear) return counts;
  if (const int before = hour_before(time_of_day); before > 10)
    counts.push_back(std::clamp((before - 20) * 10 + time_of_day / 60 % 60 / 6, 0, 40));
  if (time_of_day < hour) counts.push_back(0);
  return counts;
}

// The vote model's figures at a phase, worked out once each.
const std::vector<int>& figures_at(float phase) {
  static std::map<float, std::vector<int>> known;
  auto found = known.find(phase);
  if (found == known.end()) found = known.emplace(phase, model_figures(phase)).first;
  return found->second;
}

// Seconds since midnight before 26 November 2000, from the date and clock lines; nothing when unread.
std::optional<int> moment_shown(const Image& image) {
  int month = 0, date = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
  const std::string date_line = read_text(image, 1, 70, 10, white), clock = read_text(image, 2, 70, 8, white);
  if (std::sscanf(date_line.c_str(), "%2d-%2d-%4d", &month, &date, &year) != 3 ||
      std::sscanf(clock.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3 || month != 11 || year != 2000 ||
      date < 26 || date > 28)
    return std::nullopt;
  return (date - 26) * day + hours * hour + minutes * 60 + seconds;
}

long resident_kilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// One frame of the window, read back.
struct Sample {
  Image image;
  int moment = -1;
  std::string count_line;
  std::vector<std::string> roll;     // rows 23 to 28
  std::vector<std::string> figures;  // the digits after each figure's label
  bool cell_unread = false;          // a cell caught as it was drawn matches no glyph
};

// The digits that begin a figure's cells, after the blank before the number.
std::string digits_of(const std::string& cells) {
  const std::size_t first = cells.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const std::size_t end = cells.find_first_not_of("0123456789", first);
  return cells.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

Sample take_sample(XClient& client, XWindow window) {
  Sample sample;
  sample.image = client.capture(window);
  const Image& image = sample.image;
  sample.moment = moment_shown(image).value_or(-1);
  sample.count_line = read_row(image, 22, white);
  for (int row = 23; row <= 28; ++row) {
    std::string text = read_row(image, row, white);
    sample.roll.push_back(text.empty() ? text : text.substr(1));
  }
  auto unread = [&](const std::string& text) {
    sample.cell_unread = sample.cell_unread || text.find('?') != std::string::npos;
    return text;
  };
  unread(sample.count_line);
  for (const std::string& row : sample.roll) unread(row);
  for (const auto& [row, column] : figure_cells)
    sample.figures.push_back(digits_of(unread(read_text(image, row, column, 5, white))));
  return sample;
}

std::string count_line_of(int count) { return "Judete  " + std::to_string(count) + " / 40"; }

std::vector<std::string> words_of(const std::vector<std::string>& rows) {
  std::vector<std::string> words;
  for (const std::string& row : rows) {
    std::size_t at = 0;
    while ((at = row.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t end = row.find(' ', at);
      words.push_back(row.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

std::string without_trailing_blanks(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// The cells of `newer` printed over those of `older` up to some cell: whether a line half printed
// reads as `shown`, read as the test reads a line, without its trailing blanks.
bool half_printed(const std::string& shown, std::string newer, std::string older) {
  const std::size_t length = std::max({shown.size(), newer.size(), older.size()}) + 1;
  newer.resize(length, ' ');
  older.resize(length, ' ');
  for (std::size_t cells = 0; cells <= length; ++cells)
    if (without_trailing_blanks(newer.substr(0, cells) + older.substr(cells)) == shown) return true;
  return false;
}

// A figure's cells, each of one of two frames: the window may show parts of two frames, split at any
// cell. Whether that reads as `shown`.
bool cells_of_either(const std::string& shown, std::string first, std::string second) {
  const std::size_t length = std::max({shown.size(), first.size(), second.size()}) + 1;
  first.resize(length, ' ');
  second.resize(length, ' ');
  for (unsigned choice = 0; choice < 1u << length; ++choice) {
    std::string mixed = first;
    for (std::size_t cell = 0; cell < length; ++cell)
      if ((choice >> cell & 1) != 0) mixed[cell] = second[cell];
    if (digits_of(mixed) == shown) return true;
  }
  return false;
}

// What each line of the board shows at a moment, as the schedule and the vote model state it.
bool count_line_at(const Sample& s, int moment) {
  for (const int count : counts_at(moment))
    if (s.count_line == count_line_of(count)) return true;
  return false;
}

// Rows 23 to 28 as the first `count` names of the list leave them, seven a row, each row as the test
// reads it: with the blank before its first name.
const std::vector<std::string>& roll_rows(int count) {
  static const std::vector<std::vector<std::string>> all = [] {
    const std::vector<std::string> names = words_of(full_roll);
    std::vector<std::vector<std::string>> rolls(1, std::vector<std::string>(6));
    for (const std::string& name : names) {
      rolls.push_back(rolls.back());
      rolls.back()[(rolls.size() - 2) / 7] += " " + name;
    }
    return rolls;
  }();
  return all[count];
}

// The names a roll at a moment may show: as many as the count, or one fewer while the last is being
// printed; from the first midnight on all 40, as each evening rewrites them in place.
std::vector<int> roll_counts_at(int moment) {
  if (moment >= day) return {40};
  const int count = expected_count(moment);
  return count > 0 ? std::vector<int>{count, count - 1} : std::vector<int>{0};
}

bool roll_at(const Sample& s, int moment) {
  for (const int count : roll_counts_at(moment))
    if (s.roll == roll_rows(count)) return true;
  return false;
}

// Each row of the roll that of some count between the moments, or half printed between two of them.
bool roll_rows_between(const Sample& s, int from, int to) {
  std::set<int> counts;
  for (int moment = from; moment <= to; ++moment)
    for (const int count : roll_counts_at(moment)) counts.insert(count);
  for (std::size_t row = 0; row < s.roll.size(); ++row) {
    bool explained = false;
    for (const int newer : counts)
      for (const int older : counts)
        explained = explained || s.roll[row] == roll_rows(newer)[row] ||
                    half_printed(s.roll[row], roll_rows(newer)[row], roll_rows(older)[row]);
    if (!explained) return false;
  }
  return true;
}

// The phases of the cycles that may have drawn at the moments from `from` to `to`.
std::set<float> phases_between(int from, int to) {
  std::set<float> phases;
  for (int moment = from; moment <= to; ++moment)
    for (const float phase : phases_at(moment)) phases.insert(phase);
  return phases;
}

// Which figures show what the vote model gives at a phase, one bit a figure.
unsigned figures_matching(const Sample& s, float phase) {
  const std::vector<int>& model = figures_at(phase);
  unsigned bits = 0;
  for (std::size_t i = 0; i < s.figures.size(); ++i)
    if (s.figures[i] == std::to_string(model[i])) bits |= 1u << i;
  return bits;
}

// The figures by the text row they are printed on, each row as the indices of its figures.
const std::vector<std::vector<std::size_t>>& figure_rows() {
  static const std::vector<std::vector<std::size_t>> rows = [] {
    std::map<int, std::vector<std::size_t>> by_row;
    for (std::size_t i = 0; i < figure_cells.size(); ++i) by_row[figure_cells[i].first].push_back(i);
    std::vector<std::vector<std::size_t>> list;
    for (const auto& [row, figures] : by_row) list.push_back(figures);
    return list;
  }();
  return rows;
}

// A row's figures as one cycle at one of the phases drew them, or half printed between two: each
// figure that of one of the two, and one of them perhaps with cells of both.
bool row_of_some_cycle(const Sample& s, const std::vector<std::size_t>& row, const std::set<float>& phases) {
  unsigned wanted = 0;
  for (const std::size_t figure : row) wanted |= 1u << figure;
  std::vector<std::pair<float, unsigned>> matching;
  for (const float phase : phases) matching.emplace_back(phase, figures_matching(s, phase) & wanted);
  for (std::size_t i = 0; i < matching.size(); ++i)
    for (std::size_t j = i; j < matching.size(); ++j) {
      const auto& [first, first_bits] = matching[i];
      const auto& [second, second_bits] = matching[j];
      const unsigned missing = wanted & ~(first_bits | second_bits);
      if (missing == 0) return true;
      if ((missing & (missing - 1)) != 0) continue;  // more than one figure left over
      const int figure = __builtin_ctz(missing);
      if (cells_of_either(s.figures[figure], " " + std::to_string(figures_at(first)[figure]),
                          " " + std::to_string(figures_at(second)[figure])))
        return true;
    }
  return false;
}

enum class Verdict { whole, torn, wrong };

struct Judgement {
  Verdict verdict = Verdict::whole;
  Verdict count_and_roll = Verdict::whole;  // of those lines alone, drawn before the figures
  std::string what;                         // the line that is torn or wrong
  int apart = 0;                            // fast seconds between a torn line's moment and the clock line's
};

// The moments a sample can show: from the start, and no earlier than a tear before the latest moment a
// sample has shown, to the latest the board's clock can have reached when the sample was taken.
struct ShownSpan {
  int earliest = start_moment, latest = end_moment + tear;
};

// Judges a sample by its own clock line. A clock line that cannot be read, or reads a moment outside
// `span`, was caught as it was drawn (a date's digit half printed over another reads as a third): the
// sample is torn, and nothing in it is judged by that moment. The count line and the roll must each
// show what they show at a moment within `lag` of it for the sample to be whole, and the figures, all
// drawn by one cycle, must all be those of one phase within `lag`. Lines of moments further apart, up
// to `tear`, figures of two cycles, and lines half printed between two such moments make it torn;
// anything else is wrong.
Judgement judge(const Sample& s, const ShownSpan& span = {}) {
  if (s.moment < 0) return {Verdict::torn, Verdict::torn, "the date or clock line"};
  if (s.moment < span.earliest || s.moment > span.latest)
    return {Verdict::torn, Verdict::torn, "the date or clock line, at a moment the board cannot have shown"};
  if (s.cell_unread) return {Verdict::torn, Verdict::torn, "a cell caught as it was drawn"};
  Judgement judgement;
  auto tear_apart = [&](const std::string& line, int apart) {
    if (judgement.verdict == Verdict::wrong) return;
    if (judgement.verdict == Verdict::whole || apart > judgement.apart) {
      judgement.verdict = Verdict::torn;
      judgement.what = line;
      judgement.apart = apart;
    }
  };
  auto look = [&](const std::string& line, auto shows_at, auto half_printed_between) {
    if (judgement.verdict == Verdict::wrong) return;
    for (int moment = s.moment - lag; moment <= s.moment + lag; ++moment)
      if (shows_at(moment)) return;
    for (int apart = lag + 1; apart <= tear; ++apart) {
      if (shows_at(s.moment - apart) || shows_at(s.moment + apart)) return tear_apart(line, apart);
    }
    if (half_printed_between(s.moment - tear, s.moment + tear)) {
      tear_apart(line + ", half printed", 0);
    } else {
      judgement.verdict = Verdict::wrong;
      judgement.what = line;
    }
  };
  look(
      "the count line \"" + s.count_line + "\"", [&](int moment) { return count_line_at(s, moment); },
      [&](int from, int to) {
        std::set<int> counts;
        for (int moment = from; moment <= to; ++moment)
          for (const int count : counts_at(moment)) counts.insert(count);
        for (const int newer : counts)
          for (const int older : counts)
            if (half_printed(s.count_line, count_line_of(newer), count_line_of(older))) return true;
        return false;
      });
  look(
      "the roll", [&](int moment) { return roll_at(s, moment); },
      [&](int from, int to) { return roll_rows_between(s, from, to); });
  judgement.count_and_roll = judgement.verdict;
  if (judgement.verdict == Verdict::wrong) return judgement;

  std::string figures;
  for (const std::string& figure : s.figures) figures += " " + figure;
  const unsigned all = (1u << s.figures.size()) - 1;
  for (const float phase : phases_between(s.moment - lag, s.moment + lag))
    if (figures_matching(s, phase) == all) return judgement;
  for (int apart = lag + 1; apart <= tear; ++apart) {
    for (const int moment : {s.moment - apart, s.moment + apart})
      for (const float phase : phases_at(moment))
        if (figures_matching(s, phase) == all) {
          tear_apart("the figures" + figures, apart);
          return judgement;
        }
  }
  // Figures of several frames or cycles of the board: the frame thread copies the surface while the
  // board draws, the window itself may show pieces of two frames, and a board kept off the processor
  // leaves rows of cycles a minute apart, a cycle whose readings straddled the turn of a minute among
  // them (its phase is that of a moment a minute earlier, within the tear). Each text row must be
  // some cycle's near the moment, or half printed between two of them.
  const std::set<float> near = phases_between(s.moment - tear, s.moment + tear);
  for (const std::vector<std::size_t>& row : figure_rows())
    if (!row_of_some_cycle(s, row, near)) {
      judgement.verdict = Verdict::wrong;
      judgement.what = "the figures" + figures;
      return judgement;
    }
  tear_apart("the figures" + figures + ", rows of several cycles", 0);
  return judgement;
}

std::string time_text(int moment) {
  if (moment < 0) return "(unread)";
  char text[32];
  std::snprintf(text, sizeof text, "day %d %02d:%02d:%02d", moment / day + 1, moment % day / hour, moment % hour / 60,
                moment % 60);
  return text;
}

// A frame as the board would leave it at `moment`, with these figures.
Sample frame_at(int moment, const std::vector<int>& figures) {
  Sample s;
  s.moment = moment;
  s.count_line = count_line_of(expected_count(moment));
  s.roll = roll_rows(roll_counts_at(moment).front());
  for (const int figure : figures) s.figures.push_back(std::to_string(figure));
  return s;
}

int at(int day_number, int hours, int minutes, int seconds) {
  return (day_number - 1) * day + hours * hour + minutes * 60 + seconds;
}

// The frames below were met in runs of the soak, or made by a fault put in by hand.
TEST(SoakJudgement, TellsWholeFramesFromTornAndTornFromWrong) {
  const int afternoon = at(1, 16, 39, 52);
  struct Case {
    const char* what;
    Sample frame;
    Verdict verdict;
    ShownSpan span = {};
  };
  ASSERT_EQ(roll_rows(40), full_roll);
  Sample fallen = frame_at(at(2, 11, 20, 0), figures_at(live_phase(at(2, 11, 20, 0) % day)));
  fallen.count_line = "Judete  0 / 400";
  const int eighth_county = at(1, 20, 48, 0);
  Sample name_printed = frame_at(eighth_county, figures_at(live_phase(eighth_county)));
  name_printed.roll[1] = " Vra";  // of " Vrancea"
  Sample name_misspelt = name_printed;
  name_misspelt.roll[1] = " Vrancia";
  // The hours read just before 22:00 and the minutes just after: ten counties, those of 21:00.
  Sample count_straddling = frame_at(at(1, 21, 59, 59), figures_at(live_phase(at(1, 21, 59, 59))));
  count_straddling.count_line = count_line_of(10);
  Sample count_straddling_midnight = frame_at(at(1, 23, 59, 59), figures_at(live_phase(at(1, 23, 59, 59))));
  count_straddling_midnight.count_line = count_line_of(0);
  Sample count_of_the_hour_before = frame_at(afternoon, figures_at(live_phase(afternoon)));
  count_of_the_hour_before.count_line = count_line_of(10);
  const int before_three = at(1, 14, 59, 58);
  // Day 3's midnight, all forty reported, with its date read as the 26th: a moment before the run.
  Sample read_before_the_start = frame_at(at(3, 0, 0, 0), figures_at(frozen_clock_phase));
  read_before_the_start.moment = at(1, 0, 0, 0);
  // The clock line unread: blank, or with a cell caught as it was drawn.
  Sample clock_unread = frame_at(afternoon, figures_at(live_phase(afternoon)));
  clock_unread.moment = -1;
  // The evening's count line at a moment hours past what the board can have shown: a date or hour
  // misread as one to come.
  Sample read_ahead = frame_at(at(1, 22, 0, 0), figures_at(live_phase(at(1, 22, 0, 0))));
  read_ahead.count_line = count_line_of(expected_count(at(1, 20, 0, 0)));
  const ShownSpan by_eight_in_the_evening{start_moment, at(1, 20, 10, 0)};
  const Case cases[] = {
      {"the figures of its own second", frame_at(afternoon, figures_at(live_phase(afternoon))), Verdict::whole},
      {"the figures of 20 s before, from across the cycle's yield",
       frame_at(afternoon, figures_at(live_phase(afternoon - 20))), Verdict::torn},
      {"ANL's line caught as it was printed, the rest new",
       frame_at(afternoon, {44, 14, 43, 58, 24, 68, 23, 23, 113, 34, 42, 13, 45}), Verdict::torn},
      {"rows 15 and 16 of a frame a minute older",
       frame_at(at(2, 12, 16, 59), {57, 10, 33, 85, 58, 61, 18, 17, 44, 65, 43, 23, 34}), Verdict::torn},
      {"the ANL correction made at 5 itself",
       frame_at(at(1, 10, 38, 56), {50, 10, 40, 106, 20, 44, 18, 19, 123, 13, 44, 16, 40}), Verdict::wrong},
      // The phase is 360 a hour, 60 a minute and 1 a second: the phase of 03:00 lies far from any of
      // the afternoon's.
      {"the figures of 03:00", frame_at(afternoon, figures_at(live_phase(3 * hour))), Verdict::wrong},
      {"\"/ 400\" twenty minutes after the count fell", fallen, Verdict::wrong},
      {"the eighth county's name caught as it was printed", name_printed, Verdict::torn},
      {"a name the list does not have", name_misspelt, Verdict::wrong},
      {"the figures of readings straddling 15:00: the hour 14, then 00:00",
       frame_at(before_three, figures_at(14 * 360)), Verdict::whole},
      {"the count of readings straddling 22:00", count_straddling, Verdict::whole},
      {"no county, from readings straddling midnight", count_straddling_midnight, Verdict::whole},
      {"ten counties at 16:39, away from the turn of an hour", count_of_the_hour_before, Verdict::wrong},
      {"day 3's midnight with its date read as the first day's, before the run began", read_before_the_start,
       Verdict::torn},
      {"a clock line that cannot be read", clock_unread, Verdict::torn},
      {"a clock line read two hours ahead of what the board can show yet", read_ahead, Verdict::torn,
       by_eight_in_the_evening},
      {"the same sample once the board can have shown that moment", read_ahead, Verdict::wrong},
      {"a clock line read more than a tear before the latest moment shown",
       frame_at(at(1, 18, 0, 0), figures_at(live_phase(at(1, 18, 0, 0)))), Verdict::torn,
       ShownSpan{at(1, 18, 0, 0) + 1, end_moment}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(judge(c.frame, c.span).verdict, c.verdict) << c.what << ": " << judge(c.frame, c.span).what;
}

// A board kept off the processor near the turn of a minute leaves rows of three cycles in one frame:
// here the shares and candidates of 20:11:59, row 14 of a cycle whose readings straddled 20:12:00
// (the minutes before it, the seconds after: 20:11:00), row 15 of 20:12:00 itself. Each row is some
// cycle's: torn. A row of a phase far from the moment stays wrong.
TEST(SoakJudgement, RowsOfThreeCyclesAroundAMinutesTurnAreTornAndARowFromFarAwayIsWrong) {
  const int moment = at(1, 20, 11, 59);
  const std::vector<int> three_cycles = {48, 15, 37, 65, 51, 58, 19, 29, 48, 65, 44, 19, 37};
  EXPECT_EQ(judge(frame_at(moment, three_cycles)).verdict, Verdict::torn) << judge(frame_at(moment, three_cycles)).what;
  // Row 14 (PNTCD, PAC and PSDR) as 03:00 has it.
  std::vector<int> far_row = three_cycles;
  const std::vector<int>& at_three = figures_at(live_phase(3 * hour));
  for (const std::size_t figure : {3u, 6u, 8u}) far_row[figure] = at_three[figure];
  ASSERT_NE(far_row, three_cycles);
  EXPECT_EQ(judge(frame_at(moment, far_row)).verdict, Verdict::wrong);
}

TEST(BoardSoak, TwoDaysOfTheScheduleShownAsItStatesWithSteadyMemory) {
  ASSERT_FALSE(faketime_library().empty()) << "libfaketime is not installed";
  // It runs alone and for minutes: it says so, and how far it has come every half minute.
  const int run_seconds = (end_moment - start_moment) / speed;
  std::printf("the board's schedule from %s to %s at %d times its pace: about %d minutes, a line every 30 s\n",
              time_text(start_moment).c_str(), time_text(end_moment).c_str(), speed, (run_seconds + 59) / 60);
  std::fflush(stdout);
  XClient client;
  // The board's clock starts at its first reading, after this.
  const auto started = Clock::now();
  auto process = start_board_at(ELECTION_BOARD, "2000-11-26 10:30:00 x" + std::to_string(speed));
  const auto found = client.find_window("Untitled");
  ASSERT_TRUE(found) << process->standard_error();
  const XWindow window = *found;
  ASSERT_TRUE(client.wait_for_size(window, 640, 480));
  ASSERT_TRUE(wait_until_board_placed(client, window, 10s));

  int samples = 0, torn = 0, wrong = 0, widest_tear = 0, latest = start_moment;
  Image last_frame;
  // The counts seen at or after each turning point of the schedule, by the evening or morning.
  std::map<int, std::vector<bool>> counts_seen;  // first day of the evening -> counts 0..40
  std::map<int, int> fallen_at_eleven;           // day -> samples with 0 and all names after 11:00
  std::map<int, int> frozen_after_midnight;      // day -> samples with 40 and the frozen figures
  std::map<int, long> least_memory_in_hour;      // hours since the start -> kB; blocks in flight pass
  const auto deadline = Clock::now() + std::chrono::seconds(run_seconds + 120);
  auto next_progress = Clock::now() + 30s;
  while (latest < end_moment && Clock::now() < deadline) {
    if (Clock::now() >= next_progress) {
      std::printf("at %s: %d samples, %d torn, %d wrong\n", time_text(latest).c_str(), samples, torn, wrong);
      std::fflush(stdout);
      next_progress += 30s;
    }
    Sample s = take_sample(client, window);
    const long memory = resident_kilobytes(process->pid());
    if (s.image.pixels == last_frame.pixels) continue;  // the same frame again
    last_frame = std::move(s.image);
    ASSERT_FALSE(process->wait_exit(0ms)) << "the board ended at " << time_text(latest) << process->standard_error();
    ++samples;
    // No later than the board's clock can have gone by now, nor back past a tear before a moment shown.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    const ShownSpan span{std::max(start_moment, latest - tear),
                         start_moment + static_cast<int>(elapsed * speed / 1000) + tear};
    const Judgement judgement = judge(s, span);
    if (judgement.verdict == Verdict::wrong) {
      // The frame itself, to be read by eye beside the message, kept where the run's output stays.
      std::filesystem::create_directories(SOAK_PICTURES);
      const std::string picture = SOAK_PICTURES "/soak-wrong-" + std::to_string(s.moment) + ".png";
      if (++wrong <= 10) {
        write_png(picture, last_frame);
        ADD_FAILURE() << "at " << time_text(s.moment) << ": " << judgement.what << " is wrong (the frame is " << picture
                      << ")";
      }
      continue;
    }
    if (judgement.verdict == Verdict::torn) {
      widest_tear = std::max(widest_tear, judgement.apart);
      if (++torn <= 5) std::printf("torn at %s: %s\n", time_text(s.moment).c_str(), judgement.what.c_str());
    }
    // The count line and the roll are drawn before the figures: they may be whole in a torn sample.
    if (judgement.count_and_roll != Verdict::whole) continue;
    latest = std::max(latest, s.moment);
    const int time_of_day = s.moment % day, evening = (s.moment + day - 11 * hour) / day - 1;
    auto& seen = counts_seen[evening];
    seen.resize(41);
    seen[expected_count(s.moment)] = true;
    if (s.moment >= day && time_of_day >= 11 * hour && time_of_day < 20 * hour) ++fallen_at_eleven[s.moment / day];
    if (judgement.verdict == Verdict::whole && s.moment >= day && time_of_day < 11 * hour)
      ++frozen_after_midnight[s.moment / day];
    const int hours_run = (s.moment - start_moment) / hour;
    auto [least, first] = least_memory_in_hour.try_emplace(hours_run, memory);
    if (!first) least->second = std::min(least->second, memory);
  }
  ASSERT_GE(latest, end_moment) << "the window reached only " << time_text(latest);
  client.send_close_request(window);
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  client.window_gone(window, 5s);

  std::printf("%d samples of %s to %s: %d torn, their lines up to %d fast seconds apart; %d wrong\n", samples,
              time_text(start_moment).c_str(), time_text(latest).c_str(), torn, widest_tear, wrong);
  EXPECT_EQ(wrong, 0) << "samples whose lines show what the schedule and the vote model do not";
  // A frame may be taken while a line is half printed, or while the board was kept off the processor
  // between two lines: above all in the processor yield of every cycle, which falls between the count
  // line and the figures. On an idle machine that yield is short and about one sample in 250 is torn;
  // while other programs keep every core busy it lasts a few milliseconds, and on two cores up to 43%
  // were. The cap leaves room above that; more is a fault.
  EXPECT_LE(torn * 3, samples * 2) << "more than two thirds of the samples are torn";
  for (const int evening : {0, 1}) {
    SCOPED_TRACE("evening of day " + std::to_string(evening + 1));
    const auto& seen = counts_seen[evening];
    ASSERT_EQ(seen.size(), 41u);
    for (int count = 0; count <= 40; ++count) EXPECT_TRUE(seen[count]) << "count " << count << " never shown";
  }
  for (const int morning : {1, 2}) {
    EXPECT_GT(frozen_after_midnight[morning], 0) << "day " << morning + 1;
    EXPECT_GT(fallen_at_eleven[morning], 0) << "day " << morning + 1;
  }
  // Memory after the first hour, each hour by its least reading: a frame's blocks in flight come and go.
  ASSERT_GT(least_memory_in_hour.size(), 2u);
  const long after_first_hour = least_memory_in_hour.at(1);
  long most = after_first_hour;
  for (const auto& [hours_run, kilobytes] : least_memory_in_hour)
    if (hours_run >= 1) most = std::max(most, kilobytes);
  const long growth = most - after_first_hour;
  std::printf("resident memory after the first hour %ld kB, at most %ld kB in a later hour: %+ld kB\n",
              after_first_hour, most, growth);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed blocks in quarantine, which grows memory by design.
#else
  EXPECT_LE(growth, 1024) << "resident memory grew by more than 1 MB";
#endif
}

}  // namespace
}  // namespace test_support
