// Takes a picture of the board from a real window: the board in a window of an X server of its own,
// its own clock started (--at) at MOMENT, 22:30:00 on the election night unless another is given, in
// UTC, and slowed tenfold so that the second lasts ten, captured from the window's own pixels once a
// whole frame shows that second. A row above a bar can keep what an earlier, taller bar drew: the
// picture is of that second alone. The README's is taken at the default moment.
//   board_screenshot ELECTION_BOARD OUTPUT.png [[YYYY-MM-DD ]HH:MM[:SS]]

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/board_window.h"

using namespace test_support;

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: board_screenshot ELECTION_BOARD OUTPUT.png [[YYYY-MM-DD ]HH:MM[:SS]]\n");
    return 2;
  }
  // The moment as --at takes it, on the election night's date unless it names one; the clock line
  // shows its time of day with the seconds.
  std::string moment = argc == 4 ? argv[3] : "22:30:00";
  if (moment.find(' ') == std::string::npos) moment = "2000-11-26 " + moment;
  std::string clock_line = moment.substr(moment.rfind(' ') + 1);
  if (clock_line.size() == 5) clock_line += ":00";
  if (clock_line.size() != 8) {
    std::fprintf(stderr, "board_screenshot: %s is not a moment of the form [YYYY-MM-DD ]HH:MM[:SS]\n", argv[3]);
    return 2;
  }
  const std::string picture = std::filesystem::absolute(argv[2]).string();
  XServer server("1024x768x24");
  XClient client;
  const auto board = std::make_unique<ChildProcess>(std::vector<std::string>{argv[1], "--at", moment, "--speed", "0.1"},
                                                    std::vector<std::string>{"TZ=UTC"});
  const auto window = client.find_window("Untitled");
  if (!window || !client.wait_for_size(*window, 640, 480) || !wait_until_board_placed(client, *window)) {
    std::fprintf(stderr, "board_screenshot: no board window at %s\n%s", moment.c_str(),
                 board->standard_error().c_str());
    return 1;
  }
  const std::optional<Image> shown = picture_of_second(client, *window, clock_line);
  if (!shown) {
    std::fprintf(stderr, "board_screenshot: the window never showed a whole frame at %s\n", clock_line.c_str());
    return 1;
  }
  if (!write_png(picture, *shown)) {
    std::fprintf(stderr, "board_screenshot: cannot write %s\n", picture.c_str());
    return 1;
  }
  std::printf("The board at %s: %s\n", moment.c_str(), picture.c_str());
  return 0;
}
