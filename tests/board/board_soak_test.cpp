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
constexpr int lag = 3;                             // seconds of the fast clock between the lines of one frame, at most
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
  std::vector<std::string> roll;  // rows 23 to 28
  std::vector<int> figures;
};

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
  sample.figures = read_figures(image).figures;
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

// What is wrong with a sample, or the empty text. The roll shows the first names of the list, as many
// as the count; from the first midnight on it keeps all 40, as each evening rewrites them in place.
std::string fault_in(const Sample& s) {
  if (s.moment < 0) return "date or clock line unreadable";
  // Each line reads the clock anew, and a frame may hold lines of two cycles: at a thousand times
  // the speed, a few milliseconds off the processor put a few seconds between them, either way.
  std::vector<int> moments;
  for (int moment = s.moment - lag; moment <= s.moment + lag; ++moment) moments.push_back(moment);
  int count = -1;
  for (const int moment : moments)
    if (s.count_line == count_line_of(expected_count(moment))) count = expected_count(moment);
  if (count < 0) return "count line \"" + s.count_line + "\"";
  static const std::vector<std::string> all_names = words_of(full_roll);
  const std::vector<std::string> names = words_of(s.roll);
  if (s.moment >= day) {
    if (s.roll != full_roll) return "the roll rows are not all 40 names";
  } else if (names != std::vector<std::string>(all_names.begin(), all_names.begin() + count) &&
             (count == 0 || names != std::vector<std::string>(all_names.begin(), all_names.begin() + count - 1))) {
    return "the roll does not show the first " + std::to_string(count) + " names";
  }
  // The phase of a second near the clock line's; at midnight and at 11:00 the first cycle still has
  // the phase as the count before it left it.
  std::vector<float> phases;
  for (const int moment : moments) {
    phases.push_back(expected_phase(moment));
    const int time_of_day = moment % day;
    if (time_of_day == 0 || time_of_day == 11 * hour)
      phases.insert(phases.end(), {frozen_clock_phase, live_phase(time_of_day)});
  }
  std::vector<std::vector<int>> allowed;
  for (const float phase : phases) allowed.push_back(model_figures(phase));
  for (std::size_t i = 0; i < s.figures.size(); ++i) {
    bool matches = false;
    for (const auto& figures : allowed) matches = matches || s.figures[i] == figures[i];
    if (!matches) return "figure " + std::to_string(i) + " is not the phase's";
  }
  return "";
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

  int samples = 0, faulty = 0, latest = start_moment;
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
    ASSERT_EQ(s.count_line.find("/ 400"), std::string::npos) << time_text(s.moment);
    const std::string fault = fault_in(s);
    if (!fault.empty()) {
      if (++faulty <= 10) std::printf("at %s: %s\n", time_text(s.moment).c_str(), fault.c_str());
      continue;
    }
    latest = std::max(latest, s.moment);
    const int time_of_day = s.moment % day, evening = (s.moment + day - 11 * hour) / day - 1;
    auto& seen = counts_seen[evening];
    seen.resize(41);
    seen[expected_count(s.moment)] = true;
    if (s.moment >= day && time_of_day >= 11 * hour && time_of_day < 20 * hour) ++fallen_at_eleven[s.moment / day];
    if (s.moment >= day && time_of_day < 11 * hour) ++frozen_after_midnight[s.moment / day];
    const int hours_run = (s.moment - start_moment) / hour;
    auto [least, first] = least_memory_in_hour.try_emplace(hours_run, memory);
    if (!first) least->second = std::min(least->second, memory);
  }
  ASSERT_GE(latest, end_moment) << "the window reached only " << time_text(latest);
  client.send_close_request(window);
  const auto status = process->wait_exit(2s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  client.window_gone(window, 3s);

  std::printf("%d samples of %s to %s, %d not whole\n", samples, time_text(start_moment).c_str(),
              time_text(latest).c_str(), faulty);
  // A frame may be taken while a line is half printed; the rest must be whole.
  EXPECT_LE(faulty * 50, samples) << "more than 2% of the samples show something else";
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
