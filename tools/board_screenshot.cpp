// Takes the README's screenshot: the real board in a window of an X server of its own, its own clock
// started (--at) at 22:30:00 on the election night, in UTC, and slowed tenfold so that the second
// lasts ten, captured from the window's own pixels once a whole frame shows 22:30:00. A row above a
// bar can keep what an earlier, taller bar drew: the picture is of that second alone.
//   board_screenshot ELECTION_BOARD OUTPUT.png

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/board_window.h"

using namespace test_support;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: board_screenshot ELECTION_BOARD OUTPUT.png\n");
    return 2;
  }
  XServer server("1024x768x24");
  XClient client;
  const auto board =
      std::make_unique<ChildProcess>(std::vector<std::string>{argv[1], "--at", "2000-11-26 22:30:00", "--speed", "0.1"},
                                     std::vector<std::string>{"TZ=UTC"});
  const auto window = client.find_window("Untitled");
  if (!window || !client.wait_for_size(*window, 640, 480) || !wait_until_board_placed(client, *window)) {
    std::fprintf(stderr, "board_screenshot: no board window\n%s", board->standard_error().c_str());
    return 1;
  }
  // A frame may show a cycle half drawn, but only until the frame thread's next look 32 ms on: take
  // a picture that the window keeps for a quarter of a second.
  const auto deadline = Clock::now() + 10s;
  Image last;
  auto last_since = Clock::now();
  for (; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    Image image = client.capture(*window);
    if (image.pixels != last.pixels) {
      last = std::move(image);
      last_since = Clock::now();
      continue;
    }
    if (read_text(last, 2, 70, 8, board_white) == "22:30:00" && Clock::now() - last_since >= 250ms) {
      write_png(argv[2], last);
      std::printf("wrote %s\n", argv[2]);
      return 0;
    }
  }
  std::fprintf(stderr, "board_screenshot: the window never showed a whole frame at 22:30:00\n");
  return 1;
}
