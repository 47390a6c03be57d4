// The statement checkpoint: pause, stop and the run-time error report, with the message box replaced.

#include "runtime/checkpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/message_box.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

struct ShownBox {
  std::string title, text;
  BoxButtons buttons;
  BoxOwner owner;
  bool report_open;  // as the flags said while the box was shown
};
std::vector<ShownBox> shown_boxes;
BoxAnswer next_answer = BoxAnswer::yes;
const HostFlags* flags_of_report = nullptr;

BoxAnswer answer_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner) {
  const bool open = flags_of_report != nullptr && flags_of_report->report_open.load() != 0;
  shown_boxes.push_back({std::string(title), std::string(text), buttons, owner, open});
  return next_answer;
}

class Checkpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    shown_boxes.clear();
    set_message_box_service(answer_box);
  }
  void TearDown() override {
    set_message_box_service(nullptr);
    flags_of_report = nullptr;
  }

  // A checkpoint that may never return runs on a thread of its own, left behind with flags that live on.
  static HostFlags& lasting_flags() { return *new HostFlags; }
  static void check_in_background(HostFlags& flags, std::uint32_t line) {
    std::thread([&flags, line] { check_events(flags, line); }).detach();
  }
  static bool becomes_set(const std::atomic<std::uint8_t>& flag, std::chrono::milliseconds timeout = 2s) {
    return test_support::wait_until([&flag] { return flag.load() != 0; }, timeout);
  }
};

TEST_F(Checkpoint, HoldsThePausedProgramUntilThePauseEnds) {
  HostFlags flags;
  flags.paused.store(1);
  flags.event_pending.store(1);
  std::atomic<std::uint8_t> returned{0};
  std::thread program([&] {
    check_events(flags, 7);
    returned.store(1);
  });
  test_support::wait_until([&flags] { return flags.event_pending.load() == 0; });
  EXPECT_EQ(flags.event_pending.load(), 0) << "the checkpoint did not begin";
  // Held, it waits as it may, which a watchdog takes for a sign of life.
  EXPECT_TRUE(becomes_set(flags.program_waiting));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(returned.load(), 0);
  const std::int64_t held_since = steady_nanoseconds();
  flags.paused.store(0);
  EXPECT_TRUE(becomes_set(returned));
  program.join();
  EXPECT_TRUE(shown_boxes.empty());
  // Going on, it passed its checkpoint, and waits no longer.
  EXPECT_EQ(flags.program_waiting.load(), 0);
  EXPECT_GT(flags.program_beat_ns.load(), held_since);
}

// Each checkpoint a watchdog asks for (event_pending, with nothing else waiting) is a sign of life.
TEST_F(Checkpoint, EachCheckpointPassedIsASignOfLife) {
  HostFlags flags;
  for (int look = 0; look < 3; ++look) {
    const std::int64_t before = steady_nanoseconds();
    flags.event_pending.store(1);
    end_statement(flags, 1);
    EXPECT_EQ(flags.event_pending.load(), 0);
    EXPECT_GE(flags.program_beat_ns.load(), before);
    EXPECT_EQ(flags.program_waiting.load(), 0);
  }
}

TEST_F(Checkpoint, AStopRequestParksTheProgramForGoodEvenWhilePaused) {
  HostFlags& flags = lasting_flags();
  flags.paused.store(1);
  flags.stop_requested.store(1);
  flags.event_pending.store(1);
  check_in_background(flags, 3);
  EXPECT_TRUE(becomes_set(flags.program_stopped));
}

TEST_F(Checkpoint, YesToTheReportClearsTheErrorAndGoesOn) {
  HostFlags flags;
  raise_error(flags, error_illegal_function_call);
  raise_error(flags, error_out_of_data);  // the second error of the statement is dropped
  next_answer = BoxAnswer::yes;
  flags_of_report = &flags;
  check_events(flags, 22);
  ASSERT_EQ(shown_boxes.size(), 1u);
  // The report is known to be open while it waits for its answer (a close then ends the run), and only then.
  EXPECT_TRUE(shown_boxes[0].report_open);
  EXPECT_EQ(flags.report_open.load(), 0);
  EXPECT_EQ(shown_boxes[0].title, "Unhandled Error #5");
  EXPECT_EQ(shown_boxes[0].text, "Line: 22 (in main module)\nIllegal function call\nContinue?");
  EXPECT_EQ(shown_boxes[0].buttons, BoxButtons::yes_no);
  EXPECT_EQ(shown_boxes[0].owner, BoxOwner::program_window);
  EXPECT_EQ(flags.pending_error.load(), 0u);
  EXPECT_EQ(flags.error_line.load(), 22u);
  EXPECT_EQ(flags.exit_requested.load(), 0);

  check_events(flags, 23);  // nothing pending any more
  EXPECT_EQ(shown_boxes.size(), 1u);
}

// No ends the program with status 0. A report that no display could show is no answer: the run has
// failed, and ends with status 1.
TEST_F(Checkpoint, NoOrAReportNobodySawEndsTheProgram) {
  struct Case {
    const char* name;
    BoxAnswer answer;
    bool service_installed;
    std::uint8_t status;
  };
  const Case cases[] = {
      {"No", BoxAnswer::no, true, 0},
      {"the display's box not shown", BoxAnswer::not_shown, true, 1},
      {"no box at all", BoxAnswer::not_shown, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_boxes.clear();
    set_message_box_service(c.service_installed ? answer_box : nullptr);
    HostFlags& flags = lasting_flags();
    raise_error(flags, error_out_of_data);
    next_answer = c.answer;
    check_in_background(flags, 41);
    EXPECT_TRUE(becomes_set(flags.program_stopped));
    EXPECT_EQ(flags.exit_requested.load(), 1);
    EXPECT_EQ(flags.exit_status.load(), c.status);
    if (!c.service_installed) continue;
    ASSERT_EQ(shown_boxes.size(), 1u);
    EXPECT_EQ(shown_boxes[0].title, "Unhandled Error #4");
    EXPECT_EQ(shown_boxes[0].text, "Line: 41 (in main module)\nOut of DATA\nContinue?");
  }
}

TEST(FormatText, GivesNothingWhereTheLibraryCannotFormat) {
  EXPECT_EQ(format_text("%s%u", "Unhandled Error #", 5u), "Unhandled Error #5");
  const wchar_t unpaired_surrogate[] = {0xD800, 0};  // no character of any locale: the length is negative
  EXPECT_EQ(format_text("%ls", unpaired_surrogate), std::nullopt);
}

TEST(ErrorReportTexts, NameTheKnownErrorsAndCallTheRestUnprintable) {
  EXPECT_STREQ(error_message(4), "Out of DATA");
  EXPECT_STREQ(error_message(5), "Illegal function call");
  EXPECT_STREQ(error_message(6), "Unprintable error");
  EXPECT_EQ(error_report_text(4294967295u, 77), "Line: 4294967295 (in main module)\nUnprintable error\nContinue?");
  EXPECT_EQ(error_report_title(77), "Unhandled Error #77");
}

}  // namespace
