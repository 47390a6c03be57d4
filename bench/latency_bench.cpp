// How soon the program answers, on an X server of its own: each latency is the median of at least ten
// tries, beside the bar it is held to. What shows in the window is measured on the real board through
// the window's pixels; what does not (a lock change reaching the keys held, a pause ending) on the test
// program built on the same host, which says on standard output when it saw the change. Each is also
// measured saving power (--power-save), against the same bar.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "runtime/key_codes.h"
#include "tests/host/keys_program_lines.h"
#include "tests/support/board_window.h"
#include "tests/support/x_session.h"

namespace {

using namespace test_support;

constexpr int tries = 11;
// A board just started is still settling into its window: the board running is what is measured.
constexpr auto settling = 1s;
const std::string prompt = "Press any key to continue";

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

struct Latency {
  std::string what;
  double bar_ms;
  std::vector<double> measured_ms;
};

// Looks until `shows` holds of what the window shows, for up to five seconds; the moment it did.
std::optional<Clock::time_point> seen_at(const std::function<bool()>& shows) {
  for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
    if (shows()) return Clock::now();
    std::this_thread::sleep_for(200us);
  }
  return std::nullopt;
}

// The program looks at some things only every so often: the tries come at evenly spread points of
// that period, as a person's keys would, not in step with it.
void wait_for_try(int i, int count, std::chrono::milliseconds period) {
  std::this_thread::sleep_for(period * i / count);
}

// The board on the real clock, with `options`, its window placed and showing the board.
struct Board {
  explicit Board(XClient& client, const std::vector<std::string>& options = {}) : client(client) {
    std::vector<std::string> command{ELECTION_BOARD};
    command.insert(command.end(), options.begin(), options.end());
    process = std::make_unique<ChildProcess>(command);
    if (const auto found = client.find_window("Untitled", 10s)) window = *found;
    ready = window != 0 && client.wait_for_size(window, 640, 480) && wait_until_board_placed(client, window);
  }
  bool focus() {
    client.set_input_focus(window);
    return client.wait_for_focus(window);
  }
  // One text row of the window, read from that row's pixels alone.
  std::string row(int row) { return read_row(client.capture(window, 0, (row - 1) * 16, 640, 16), 1, board_white); }

  XClient& client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
  bool ready = false;
};

// The window manager's close request, to the process's end.
void close_request_to_exit(XClient& client, Latency& latency, const std::vector<std::string>& options) {
  for (int i = 0; i < tries; ++i) {
    Board board(client, options);
    if (!board.ready) continue;
    std::this_thread::sleep_for(settling);
    const auto sent = Clock::now();
    client.send_close_request(board.window);
    if (board.process->wait_exit(5s)) latency.measured_ms.push_back(milliseconds(Clock::now() - sent));
    client.window_gone(board.window, 5s);
  }
}

// "!" typed, to the prompt on row 30 in the window; then the key after it, to the process's end.
void prompt_and_key_to_exit(XClient& client, Latency& prompt_shown, Latency& key_to_exit,
                            const std::vector<std::string>& options) {
  for (int i = 0; i < tries; ++i) {
    Board board(client, options);
    if (!board.ready || !board.focus()) continue;
    std::this_thread::sleep_for(settling);
    client.press_key("Shift_L");
    const auto typed = client.key_change("1", true);
    const auto shown = seen_at([&] { return board.row(30) == prompt; });
    client.key_change("1", false);
    client.release_key("Shift_L");
    if (!shown) continue;
    prompt_shown.measured_ms.push_back(milliseconds(*shown - typed));
    wait_for_try(i, tries, 100ms);  // the prompt looks for a key every 100 ms
    const auto pressed = client.key_change("space", true);
    if (board.process->wait_exit(5s)) key_to_exit.measured_ms.push_back(milliseconds(Clock::now() - pressed));
    client.key_change("space", false);
    client.window_gone(board.window, 5s);
  }
}

// The board redraws its clock line as the wall clock enters a new second: from that moment to the new
// second in the window's pixels.
void surface_change_to_window(XClient& client, Latency& latency, const std::vector<std::string>& options) {
  Board board(client, options);
  if (!board.ready) return;
  auto clock_line = [&] { return read_text(client.capture(board.window, 69 * 8, 16, 64, 16), 1, 1, 8, board_white); };
  std::string shown = clock_line();
  // The first change seen may have been under way before the looking began.
  for (int change = 0; change <= tries; ++change) {
    std::optional<double> into_second;
    for (const auto deadline = Clock::now() + 3s; Clock::now() < deadline && !into_second;) {
      const std::string now_shown = clock_line();
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      if (now_shown != shown) {
        shown = now_shown;
        into_second = static_cast<double>(now.tv_nsec) / 1e6;
      }
      std::this_thread::sleep_for(200us);
    }
    if (into_second && change > 0) latency.measured_ms.push_back(*into_second);
  }
}

// The test program that takes keys as the board does, started and ready.
struct KeysProgram {
  KeysProgram(XClient& client, const std::vector<std::string>& options) : client(client) {
    std::vector<std::string> command{TEST_PROGRAMS, "keys"};
    command.insert(command.end(), options.begin(), options.end());
    process = std::make_unique<ChildProcess>(command);
    if (const auto found = client.find_window("Untitled", 10s)) window = *found;
    ready = window != 0 && process->wait_for_line("ready") && client.wait_for_size(window, 640, 480);
    if (ready) {
      client.set_input_focus(window);
      ready = client.wait_for_focus(window);
    }
  }
  ~KeysProgram() {
    client.send_close_request(window);
    process->wait_exit(5s);
    client.window_gone(window, 5s);
  }
  // The next line saying the keys held, holding Caps Lock or not; the moment it was said.
  std::optional<Clock::time_point> caps_lock_held(bool held) {
    while (const auto line = process->wait_for_line_starting("held ", 5s))
      if (holds(*line, key_caps_lock) == held) return moment_of(*line);
    return std::nullopt;
  }

  XClient& client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
  bool ready = false;
};

// Caps Lock switched on the server, to the keys held following it; the locks are looked at every 32 ms.
// The server sets the lock as the key goes down the first time and lets it go as the key comes up the
// second time.
void lock_change_to_keys_held(XClient& client, Latency& latency, const std::vector<std::string>& options) {
  KeysProgram program(client, options);
  if (!program.ready) return;
  const int changes = tries + 1;
  for (int i = 0; i < changes; i += 2) {
    wait_for_try(i, changes, 32ms);
    const auto on = client.key_change("Caps_Lock", true);
    client.key_change("Caps_Lock", false);
    if (const auto seen = program.caps_lock_held(true)) latency.measured_ms.push_back(milliseconds(*seen - on));
    client.key_change("Caps_Lock", true);
    wait_for_try(i + 1, changes, 32ms);
    const auto off = client.key_change("Caps_Lock", false);
    if (const auto seen = program.caps_lock_held(false)) latency.measured_ms.push_back(milliseconds(*seen - off));
  }
}

// Pause, then the key that ends it, to the program thread going on.
void pause_end_to_program(XClient& client, Latency& latency, const std::vector<std::string>& options) {
  KeysProgram program(client, options);
  if (!program.ready) return;
  for (int i = 0; i < tries; ++i) {
    client.type_key("Pause");
    if (!program.process->wait_for_line_starting("paused at ")) continue;
    wait_for_try(i, tries, 10ms);  // a paused program looks every 10 ms
    const auto pressed = client.key_change("a", true);
    const auto went_on = program.process->wait_for_line_starting("went on at ");
    client.key_change("a", false);
    // The program's own thread that says when a pause begins looks every millisecond: the next Pause
    // comes after it has seen this one end, as a person's would, though the end came at once.
    std::this_thread::sleep_for(5ms);
    if (went_on) latency.measured_ms.push_back(milliseconds(moment_of(*went_on) - pressed));
  }
}

}  // namespace

int main() {
  XServer server("1280x1024x24");
  XClient client;
  struct Pacing {
    const char* suffix;
    std::vector<std::string> options;
  };
  std::vector<Latency> latencies;
  for (const Pacing& pacing : {Pacing{"", {}}, Pacing{", saving power", {"--power-save"}}}) {
    const auto named = [&pacing](const char* what, double bar_ms) {
      return Latency{std::string(what) + pacing.suffix, bar_ms, {}};
    };
    Latency close = named("close request to the process's end", 60);
    Latency key_after_prompt = named("the key after the prompt to the end", 150);
    Latency prompt_shown = named("\"!\" typed to the prompt in the window", 100);
    Latency surface_change = named("a surface change to the window", 60);
    Latency lock_change = named("a lock change on the server to the keys held", 52);
    Latency pause_end = named("the key that ends a pause to the program", 20);
    close_request_to_exit(client, close, pacing.options);
    prompt_and_key_to_exit(client, prompt_shown, key_after_prompt, pacing.options);
    surface_change_to_window(client, surface_change, pacing.options);
    lock_change_to_keys_held(client, lock_change, pacing.options);
    pause_end_to_program(client, pause_end, pacing.options);
    for (Latency* latency : {&close, &key_after_prompt, &prompt_shown, &surface_change, &lock_change, &pause_end})
      latencies.push_back(std::move(*latency));
  }

  bool within = true;
  std::printf("\n%-52s %12s %12s %8s %6s\n", "latency, median of its tries", "ms", "least, most", "tries", "bar");
  for (const Latency& latency : latencies) {
    const auto middle = bench_report::median_of(latency.measured_ms);
    const bool enough = latency.measured_ms.size() >= 10;
    const bool ok = middle && enough && *middle <= latency.bar_ms;
    within = within && ok;
    const char* verdict = ok ? "ok" : (enough ? "OVER" : "TOO FEW TRIES");
    const auto [least, most] = std::minmax_element(latency.measured_ms.begin(), latency.measured_ms.end());
    std::printf("%-52s %9.1f ms %5.1f, %5.1f %8zu %3.0f ms %s\n", latency.what.c_str(), middle.value_or(0),
                enough ? *least : 0, enough ? *most : 0, latency.measured_ms.size(), latency.bar_ms, verdict);
    char line[256];
    std::snprintf(line, sizeof line, "%-52s %9.1f ms %12s %8s %3.0f ms %s\n", latency.what.c_str(), middle.value_or(0),
                  "", "", latency.bar_ms, verdict);
    bench_report::add_to_summary(line);
  }
  return within ? 0 : 1;
}
