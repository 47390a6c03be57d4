#pragma once
// What the window tests share: the real program in a window of the test's X server, and the checks of
// what its window shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screen/surface.h"
#include "tests/support/screen_text.h"
#include "tests/support/x_session.h"

namespace test_support {

// What the window must show for a screen.
inline Image expected_image(const Screen& screen) { return surface_image(*screen.surface); }

// Frames follow the surface within a few frame passes: look until they match.
inline ::testing::AssertionResult window_shows(XClient& client, XWindow window, const Image& expected,
                                               const std::string& name) {
  std::string difference;
  const auto deadline = Clock::now() + 5s;
  do {
    difference = first_difference(client.capture(window), expected);
    if (difference.empty()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(20ms);
  } while (Clock::now() < deadline);
  write_png(name + ".png", client.capture(window));
  return ::testing::AssertionFailure() << difference << " (window saved as " << name << ".png)";
}

class ProgramInWindow : public ::testing::Test {
 protected:
  void start(const std::string& program) {
    process = std::make_unique<ChildProcess>(std::vector<std::string>{TEST_PROGRAMS, program});
    const auto found = client.find_window("Untitled");
    ASSERT_TRUE(found) << process->standard_error();
    window = *found;
  }
  void run(const std::string& command) {
    process->write_line(command);
    ASSERT_TRUE(process->wait_for_line(command.substr(0, command.find(' ')) + " done")) << command;
  }

  XClient client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
  HostFlags flags;
  Screen screen{flags};  // the same drawing, to know what the window must show
};

}  // namespace test_support
