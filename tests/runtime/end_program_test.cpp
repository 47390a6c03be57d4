// The end of the program: the prompt on the bottom row, then the next key.

#include "runtime/end_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "screen/text_print.h"
#include "tests/support/surface_picture.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using test_support::wait_until;

// end_program never returns: it runs on a thread of its own, parked for good afterwards, over a
// runtime that is never freed.
Runtime& start_end_program(const std::vector<KeyEntry>& waiting) {
  Runtime& runtime = *new Runtime;
  set_screen_mode(runtime.screen, graphics_mode);
  for (const KeyEntry entry : waiting) put_key(runtime.keys, entry);
  std::thread([&runtime] { end_program(runtime); }).detach();
  return runtime;
}

TEST(EndProgram, DropsTheKeysAlreadyWaitingAndEndsOnTheNextKey) {
  Runtime& runtime = start_end_program({{'a', 30}, {'!', 2}, {0, 59}});
  ASSERT_TRUE(wait_until([&] { return runtime.keys.head.load() == runtime.keys.tail.load(); }))
      << "the keys waiting were not taken";
  // It waits for the user as long as it takes, which a watchdog takes for a sign of life.
  EXPECT_TRUE(wait_until([&] { return runtime.flags.program_waiting.load() != 0; }));
  // Taken and dropped: nothing ends it until a fresh key comes.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(runtime.flags.exit_requested.load(), 0) << "a key typed before the prompt ended it";
  put_key(runtime.keys, {'x', 45});
  ASSERT_TRUE(wait_until([&] { return runtime.flags.program_stopped.load() != 0; }));
  EXPECT_EQ(runtime.flags.exit_requested.load(), 1);
}

TEST(EndProgram, StopsWhenTheProcessEndsWhileItWaits) {
  Runtime& runtime = start_end_program({});
  std::this_thread::sleep_for(50ms);
  runtime.flags.stop_requested.store(1);
  ASSERT_TRUE(wait_until([&] { return runtime.flags.program_stopped.load() != 0; }));
  EXPECT_EQ(runtime.flags.exit_requested.load(), 0);
}

TEST(EndPrompt, ClearsTheBottomRowAndPrintsInTheCurrentColoursLeavingTheRestAsItWas) {
  test_support::FreshGraphicsScreen board;
  Screen& screen = board.screen;
  for (int row = 1; row <= 30; ++row) {
    locate_cursor(screen, row, 1);
    print_text(screen, std::string(80, 'X'), false);  // row 30 ends with a wrap pending
  }
  set_text_color(screen, 3, 0);
  show_end_prompt(screen);

  // The same texts drawn where they belong on a clean screen.
  test_support::FreshGraphicsScreen clean;
  Screen& expected = clean.screen;
  for (int row = 1; row <= 29; ++row) {
    locate_cursor(expected, row, 1);
    print_text(expected, std::string(80, 'X'), false);
  }
  set_text_color(expected, 3, 0);
  locate_cursor(expected, 30, 1);
  print_text(expected, "Press any key to continue", false);

  const Surface& actual = *screen.surface;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(pixel_at(actual, x, y), pixel_at(*expected.surface, x, y)) << "pixel " << x << ", " << y;
  EXPECT_EQ(actual.top_row, 30);
  EXPECT_EQ(actual.bottom_row, 30);
  EXPECT_EQ(actual.cursor.row, 30);
  EXPECT_EQ(actual.cursor.column, 26);
}

}  // namespace
