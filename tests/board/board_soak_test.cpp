// Two days of election night in a few minutes: the real board under libfaketime, its clock run a
// thousand times fast from 10:30 on the first day to 12:00 on the third. Its window is sampled
// throughout, each sample checked against the reporting schedule and the vote model at the moment its
// own clock line shows, and its resident memory is followed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
// Allowances in seconds of the fast clock. Each line reads the clock anew, and the frame thread copies
// the surface while the board draws, so the lines of one frame may be of moments a little apart; a
// few milliseconds off the processor put a few fast seconds between them. A frame whose lines are
// within `lag` of its clock line is whole; one whose lines are further apart, up to `tear` (0.6 s of
// real time off the processor), or that holds a line half printed, is torn. A line that no moment
// within `tear` explains is wrong.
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

// The phases whose figures a cycle at a moment shows. The first cycle after midnight and after 11:00
// still has the phase as the count before it left it, and a board kept off the processor may run that
// cycle a little late: up to `tear` seconds after, both phases may be shown.
std::vector<float> phases_at(int moment) {
  std::vector<float> phases = {expected_phase(moment)};
  const int time_of_day = moment % day;
  if (time_of_day < tear || (time_of_day >= 11 * hour && time_of_day < 11 * hour + tear))
    phases.insert(phases.end(), {frozen_clock_phase, live_phase(time_of_day)});
  return phases;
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
// reads as `shown`, read as the test reads that line.
bool half_printed(const std::string& shown, std::string newer, std::string older,
                  std::string (*read)(const std::string&)) {
  const std::size_t length = std::max({shown.size(), newer.size(), older.size()}) + 1;
  newer.resize(length, ' ');
  older.resize(length, ' ');
  for (std::size_t cells = 0; cells <= length; ++cells)
    if (read(newer.substr(0, cells) + older.substr(cells)) == shown) return true;
  return false;
}

// What each line of the board shows at a moment, as the schedule and the vote model state it.
bool count_line_at(const Sample& s, int moment) { return s.count_line == count_line_of(expected_count(moment)); }

// The roll shows the first names of the list, as many as the count, or one fewer while the last is
// being printed; from the first midnight on it keeps all 40, as each evening rewrites them in place.
bool roll_at(const Sample& s, int moment) {
  if (moment >= day) return s.roll == full_roll;
  static const std::vector<std::string> all_names = words_of(full_roll);
  const std::vector<std::string> names = words_of(s.roll);
  const int count = expected_count(moment);
  auto first = [&](int n) { return std::vector<std::string>(all_names.begin(), all_names.begin() + n); };
  return names == first(count) || (count > 0 && names == first(count - 1));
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

enum class Verdict { whole, torn, wrong };

struct Judgement {
  Verdict verdict = Verdict::whole;
  Verdict count_and_roll = Verdict::whole;  // of those lines alone, drawn before the figures
  std::string what;                         // the line that is torn or wrong
  int apart = 0;                            // fast seconds between a torn line's moment and the clock line's
};

// Judges a sample by its own clock line. The count line and the roll must each show what they show at
// a moment within `lag` of it for the sample to be whole, and the figures, all drawn by one cycle, must
// all be those of one phase within `lag`. Lines of moments further apart, up to `tear`, figures of two
// cycles, and lines half printed between two such moments make it torn; anything else is wrong.
Judgement judge(const Sample& s) {
  if (s.moment < 0) return {Verdict::torn, Verdict::torn, "the date or clock line"};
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
        for (int moment = from; moment <= to; ++moment) counts.insert(expected_count(moment));
        for (const int newer : counts)
          for (const int older : counts)
            if (half_printed(s.count_line, count_line_of(newer), count_line_of(older), without_trailing_blanks))
              return true;
        return false;
      });
  look(
      "the roll", [&](int moment) { return roll_at(s, moment); }, [](int, int) { return false; });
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
  // Figures of two cycles, split where the frame was taken: part way through the board's drawing of
  // them, or through the frame thread's copy, which goes from the top row down. Each order gives the
  // figures' indices: those before the split are of one cycle and those after it of the other, and the
  // figure at the split may be half printed between them.
  static const std::vector<std::vector<int>> orders = {
      {3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 10, 11, 12},  // drawn: seats, alliances, candidates
      {0, 1, 2, 3, 6, 8, 4, 7, 9, 5, 10, 11, 12},  // copied: rows 5, 14, 15, 16, 18 to 20
  };
  const std::set<float> near = phases_between(s.moment - tear, s.moment + tear);
  for (const std::vector<int>& order : orders) {
    // How many figures of the order each phase shows from the start, and from the end.
    std::vector<std::pair<float, std::size_t>> leading, trailing;
    for (const float phase : near) {
      const unsigned bits = figures_matching(s, phase);
      std::size_t from_start = 0, from_end = 0;
      while (from_start < order.size() && (bits >> order[from_start] & 1) != 0) ++from_start;
      while (from_end < order.size() && (bits >> order[order.size() - 1 - from_end] & 1) != 0) ++from_end;
      leading.emplace_back(phase, from_start);
      trailing.emplace_back(phase, from_end);
    }
    for (const auto& [first_phase, from_start] : leading)
      for (const auto& [second_phase, from_end] : trailing) {
        if (from_start + from_end >= order.size()) {
          tear_apart("the figures" + figures + ", of two cycles", 0);
          return judgement;
        }
        if (from_start + from_end + 1 != order.size()) continue;
        const int figure = order[from_start];
        if (half_printed(s.figures[figure], " " + std::to_string(figures_at(first_phase)[figure]),
                         " " + std::to_string(figures_at(second_phase)[figure]), digits_of) ||
            half_printed(s.figures[figure], " " + std::to_string(figures_at(second_phase)[figure]),
                         " " + std::to_string(figures_at(first_phase)[figure]), digits_of)) {
          tear_apart("the figures" + figures + ", one half printed", 0);
          return judgement;
        }
      }
  }
  judgement.verdict = Verdict::wrong;
  judgement.what = "the figures" + figures;
  return judgement;
}

std::string time_text(int moment) {
  if (moment < 0) return "(unread)";
  char text[32];
  std::snprintf(text, sizeof text, "day %d %02d:%02d:%02d", moment / day + 1, moment % day / hour, moment % hour / 60,
                moment % 60);
  return text;
}

TEST(BoardSoak, TwoDaysOfTheScheduleShownAsItStatesWithSteadyMemory) {
  ASSERT_FALSE(faketime_library().empty()) << "libfaketime is not installed";
  XClient client;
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
  const auto deadline = Clock::now() + std::chrono::seconds((end_moment - start_moment) / speed + 120);
  while (latest < end_moment && Clock::now() < deadline) {
    Sample s = take_sample(client, window);
    const long memory = resident_kilobytes(process->pid());
    if (s.image.pixels == last_frame.pixels) continue;  // the same frame again
    last_frame = std::move(s.image);
    ASSERT_FALSE(process->wait_exit(0ms)) << "the board ended at " << time_text(latest) << process->standard_error();
    ++samples;
    const Judgement judgement = judge(s);
    if (judgement.verdict == Verdict::wrong) {
      if (++wrong <= 10) ADD_FAILURE() << "at " << time_text(s.moment) << ": " << judgement.what << " is wrong";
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
  // were. The cap leaves room above that; everything torn is a fault.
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
