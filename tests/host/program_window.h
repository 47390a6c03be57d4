#pragma once
// What the window tests share: the real program in a window of the test's X server, and the checks of
// what its window shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "screen/box.h"
#include "screen/surface.h"
#include "tests/host/test_picture.h"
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

// The four full-screen steps after the window, in Alt+Enter's order, each with what it shows of a
// picture in the colours of `screen` whose outline is white, on a screen of `screen_size`: stretched
// it touches every edge; with the aspect kept and the screen wider than 4:3 it has black bars at the
// sides; smoothed it shows colours between the palette's.
struct FullScreenStep {
  const char* name;
  const char* option;  // the program's option that starts it in this step
  std::function<bool(const Image&)> shows;
};
inline std::vector<FullScreenStep> full_screen_steps(const Screen& screen, WindowGeometry screen_size) {
  constexpr std::uint32_t black = 0x000000, white = 0xFFFFFF;
  std::set<std::uint32_t> palette_colours;
  for (const auto& entry : screen.surface->palette) palette_colours.insert(entry.load());
  const auto only_palette_colours = [palette_colours](const Image& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [&](std::uint32_t pixel) { return palette_colours.count(pixel) != 0; });
  };
  const auto full_size = [screen_size](const Image& image) {
    return image.width == screen_size.width && image.height == screen_size.height;
  };
  const auto stretched = [full_size](const Image& image) {
    return full_size(image) && image.at(0, image.height / 2) == white &&
           image.at(image.width - 1, image.height / 2) == white;
  };
  const int bar = std::max(0, (screen_size.width - screen_size.height * 4 / 3) / 2);
  const auto aspect_kept = [full_size, bar](const Image& image) {
    if (!full_size(image)) return false;
    for (int y = 0; y < image.height; y += 7)
      for (int x = 0; x < bar; ++x)
        if (image.at(x, y) != black || image.at(image.width - 1 - x, y) != black) return false;
    return image.at(bar, image.height / 2) == white && image.at(image.width - 1 - bar, image.height / 2) == white;
  };
  return {
      {"stretched", "--full-screen=stretched",
       [=](const Image& image) { return stretched(image) && only_palette_colours(image); }},
      {"stretched-smooth", "--full-screen=smooth",
       [=](const Image& image) { return stretched(image) && !only_palette_colours(image); }},
      {"aspect-kept", "--full-screen=aspect",
       [=](const Image& image) { return aspect_kept(image) && only_palette_colours(image); }},
      {"aspect-kept-smooth", "--full-screen=aspect-smooth",
       [=](const Image& image) { return aspect_kept(image) && !only_palette_colours(image); }},
  };
}

// The real program in its window; `screen` is a screen of the test's own, drawn as the program draws, to
// know what the window must show.
class ProgramInWindow : public ::testing::Test, protected FreshGraphicsScreen {
 protected:
  // The program, with `options` on its command line.
  void start(const std::string& program, const std::vector<std::string>& options = {}) {
    std::vector<std::string> command{TEST_PROGRAMS, program};
    command.insert(command.end(), options.begin(), options.end());
    process = std::make_unique<ChildProcess>(command);
    const auto found = client.find_window("Untitled");
    ASSERT_TRUE(found) << process->standard_error();
    window = *found;
  }
  // The test picture in a white outline, drawn by the program and by the test.
  void draw_outlined_picture() {
    run("mode");
    run("picture");
    run("outline");
    draw_test_picture(screen);
    draw_box(screen, 0, 0, 639, 479, 15, draw_mode_outline);
  }
  void run(const std::string& command) {
    process->write_line(command);
    ASSERT_TRUE(process->wait_for_line(command.substr(0, command.find(' ')) + " done")) << command;
  }

  XClient client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
};

// The same tests with the program cycling as fast as it may and saving power (--power-save), which
// changes how each thread waits but nothing that shows or answers.
class ProgramInWindowEitherWay : public ProgramInWindow, public ::testing::WithParamInterface<bool> {
 protected:
  bool saving_power() const { return GetParam(); }
  void start(const std::string& program, std::vector<std::string> options = {}) {
    if (saving_power()) options.push_back("--power-save");
    ProgramInWindow::start(program, options);
  }
};

}  // namespace test_support
