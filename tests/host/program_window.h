#pragma once
// What the window tests share: the real program in a window of the test's X server, and the checks of
// what its window shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/surface.h"
#include "tests/support/eventually_shows.h"
#include "tests/support/screen_text.h"
#include "tests/support/surface_picture.h"
#include "tests/support/x_session.h"

namespace test_support {

// What the window must show for a screen.
inline Image expected_image(const Screen& screen) { return surface_image(*screen.surface); }

// The window shows exactly the expected picture.
inline ::testing::AssertionResult window_shows(XClient& client, XWindow window, const Image& expected,
                                               const std::string& name) {
  return eventually_shows(
      client, window, name, [&](const Image& image) { return first_difference(image, expected).empty(); },
      [&](const Image& image) { return first_difference(image, expected); });
}

// The real program in its window; `screen` is a screen of the test's own, drawn as the program draws, to
// know what the window must show.
class ProgramInWindow : public ::testing::Test, protected FreshGraphicsScreen {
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
};

}  // namespace test_support
