#pragma once
// The real board in a window of an X server, its wall clock run from a chosen moment by libfaketime.

#include <glob.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/screen_text.h"
#include "tests/support/x_session.h"

namespace test_support {

inline constexpr std::uint32_t board_white = 0xFFFFFF;  // the board's background

// libfaketime for threaded programs, or the empty text when it is not installed. It is preloaded
// rather than run through the faketime command, which forks and waits: the board must be the
// caller's own child, for its status and its end.
inline std::string faketime_library() {
  glob_t found{};
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketimeMT.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

// The board at `program`, its clock running in UTC from `moment` ("2000-11-26 22:30:00"). The "@"
// form runs the clock on from there; a frozen clock would stop the toolkit's timers. A speed factor
// after the moment ("... x600") runs the clock that much faster, and the program's sleeps that much
// shorter. `environment` entries are added, and `options` go on its command line.
inline std::unique_ptr<ChildProcess> start_board_at(const std::string& program, const std::string& moment,
                                                    const std::vector<std::string>& environment = {},
                                                    const std::string& directory = "",
                                                    const std::vector<std::string>& options = {}) {
  std::vector<std::string> variables = {"LD_PRELOAD=" + faketime_library(), "FAKETIME=@" + moment, "TZ=UTC"};
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<std::string> command{program};
  command.insert(command.end(), options.begin(), options.end());
  return std::make_unique<ChildProcess>(command, variables, directory);
}

// The first frames at the board's size may still be placed for the start-up size: waits for the
// title on row 1 and a blank bottom row. False on timeout.
inline bool wait_until_board_placed(XClient& client, XWindow window, std::chrono::milliseconds timeout = 5s) {
  return client.wait_until_shown(
      window,
      [](const Image& image) {
        return read_text(image, 1, 1, 9, board_white) == " election" && read_row(image, 30, board_white).empty();
      },
      timeout);
}

// The picture of a board whose clock runs slowed tenfold (--speed 0.1) from `moment` once a whole
// frame shows the clock line `clock_line` ("22:30:00"). A frame may show a cycle half drawn, but only
// until the frame thread's next look 32 ms on: the picture is one the window keeps for a quarter of a
// second. Nothing when no frame of that second stayed before `timeout`.
inline std::optional<Image> picture_of_second(XClient& client, XWindow window, const std::string& clock_line,
                                              std::chrono::milliseconds timeout = 10s) {
  const auto deadline = Clock::now() + timeout;
  Image last;
  auto last_since = Clock::now();
  for (; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    Image image = client.capture(window);
    if (image.pixels != last.pixels) {
      last = std::move(image);
      last_since = Clock::now();
      continue;
    }
    if (read_text(last, 2, 70, 8, board_white) == clock_line && Clock::now() - last_since >= 250ms) return last;
  }
  return std::nullopt;
}

}  // namespace test_support
