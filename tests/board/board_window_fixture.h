#pragma once
// The real board under the test's X server, started by a test and ended by the fixture. The test
// program defines ELECTION_BOARD, the board to run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/board_window.h"
#include "tests/support/eventually_shows.h"

namespace test_support {

// How long the board is given to end after what ends it: a bound that only catches an end that never
// comes (it takes about a tenth of a second, and about a second under ThreadSanitizer; ./dev bench
// measures how soon).
inline constexpr std::chrono::milliseconds time_to_end = BOARD_SLOW_TO_END ? 20s : 5s;

// The real board in its window on the default X server; a test starts it and the fixture ends it.
class BoardWindowTest : public ::testing::Test {
 protected:
  // The board with its clock running from `moment` ("2000-11-26 22:30:00"), in UTC, placed and shown.
  void start(const std::string& moment, const std::vector<std::string>& options = {}) {
    ASSERT_FALSE(faketime_library().empty()) << "libfaketime is not installed";
    process = start_board_at(ELECTION_BOARD, moment, {}, "", options);
    wait_until_shown();
  }
  // The board as a user starts it, on the real clock: `environment` entries added, in `directory`.
  void start_plain(const std::vector<std::string>& environment, const std::string& directory) {
    process = std::make_unique<ChildProcess>(std::vector<std::string>{ELECTION_BOARD}, environment, directory);
    wait_until_shown();
  }
  void wait_until_shown() {
    const auto found = client.find_window("Untitled");
    ASSERT_TRUE(found) << process->standard_error();
    window = *found;
    ASSERT_TRUE(client.wait_for_size(window, 640, 480));
    ASSERT_TRUE(wait_until_board_placed(client, window));
  }
  // Focus as a click gives it, for typed keys.
  void focus() {
    client.set_input_focus(window);
    ASSERT_TRUE(client.wait_for_focus(window));
  }
  // Waits until row 30 reads `text`; false on timeout.
  ::testing::AssertionResult bottom_row_reads(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    auto bottom_row = [](const Image& image) { return read_row(image, 30, board_white); };
    return eventually_shows(
        client, window, "bottom_row", [&](const Image& image) { return bottom_row(image) == text; },
        [&](const Image& image) { return "row 30 reads \"" + bottom_row(image) + "\""; }, timeout);
  }
  // "!" and then a key, typed into the focused board: its own end, with status 0.
  void end_with_exclamation_and_a_key() {
    client.type_key("1", {"Shift_L"});
    ASSERT_TRUE(bottom_row_reads("Press any key to continue"));
    client.type_key("space");
    const auto status = process->wait_exit(time_to_end);
    ASSERT_TRUE(status) << "still running after the key";
    EXPECT_EQ(*status, 0) << process->standard_error();
  }
  // The next test must not find this window while the server is still taking it down.
  void TearDown() override {
    process.reset();
    if (window != 0) client.window_gone(window, 3s);
  }

  XClient client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
};

}  // namespace test_support
