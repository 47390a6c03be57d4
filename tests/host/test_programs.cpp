// Small programs for the program thread, run through the real host: the tests drive them through
// standard input, one command a line, and read what they did on standard output.
//   test_programs script    commands: mode, picture, palette SLOT COLOUR, error LINE, eat, end
//   test_programs forever   statements without end, each passing the checkpoint
//   test_programs ticking   a surface that changes once a second, idle in between
//   test_programs keys      the test picture in a white frame, then takes keys as the board does:
//                           says "key B" or "key 0 B" for each key taken and "held C C ... at NS" when
//                           the keys held change, "paused at NS" as a pause begins and "went on at NS"
//                           when the program goes on after it (NS on the steady clock), and ends through
//                           the prompt on "!". Command: animate MS changes the surface for MS
//                           milliseconds within one statement; hang never ends the statement it is
//                           in, as a program caught in a deadlock.
//   test_programs halves    two halves of a picture drawn by two statements, a new colour each cycle

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "host/host.h"
#include "runtime/checkpoint.h"
#include "runtime/end_program.h"
#include "screen/box.h"
#include "screen/text_print.h"
#include "tests/host/test_picture.h"

namespace {

void say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// Standard input is read on a thread of its own, a line at a time, which wakes the program thread
// where it rests until something can change (--power-save): a command is news like a key.
std::mutex commands_lock;
std::deque<std::string> commands;

void read_commands(HostFlags& flags) {
  std::thread([&flags] {
    std::string pending;
    char buffer[256];
    for (ssize_t count; (count = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
      pending.append(buffer, static_cast<std::size_t>(count));
      bool complete = false;
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos; complete = true) {
        const std::lock_guard guard(commands_lock);
        commands.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
      if (complete) wake(flags.program_wake);
    }
  }).detach();
}

// The next whole line of standard input if one has arrived; never waits.
bool next_command(std::string& line) {
  const std::lock_guard guard(commands_lock);
  if (commands.empty()) return false;
  line = std::move(commands.front());
  commands.pop_front();
  return true;
}

// Asks for more memory than any address space holds: the host's handler for the failed allocation
// takes over from here, while the rest of the process still has room to show its box.
void exhaust_memory() {
  char* never = new char[std::size_t{1} << 62];
  say("allocated " + std::to_string(reinterpret_cast<std::uintptr_t>(never)));
}

void run_script(Runtime& runtime) {
  Screen& screen = runtime.screen;
  read_commands(runtime.flags);
  std::uint32_t line = 1;
  for (;; ++line) {
    std::string command;
    if (!next_command(command)) {
      // Saving power, the script waits in the key poll as a program does; the keys go unread.
      if (runtime.pacing.until_change)
        poll_key(runtime);
      else
        std::this_thread::yield();
      end_statement(runtime.flags, line);
      continue;
    }
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    if (verb == "mode") {
      set_screen_mode(screen, graphics_mode);
    } else if (verb == "picture") {
      draw_test_picture(screen);
    } else if (verb == "outline") {
      draw_box(screen, 0, 0, 639, 479, 15, draw_mode_outline);
    } else if (verb == "palette") {
      std::uint32_t slot = 0, colour = 0;
      words >> slot >> colour;
      set_palette(screen, slot, colour);
    } else if (verb == "error") {
      // Two errors in one statement: the first is the one reported, and the rest draws nothing.
      words >> line;
      set_screen_mode(screen, 7);
      raise_error(runtime.flags, error_out_of_data);
      draw_box(screen, 0, 0, 639, 479, 4, draw_mode_filled);
      end_statement(runtime.flags, line);
      locate_cursor(screen, 2, 1);
      print_text(screen, "continued", false);
      say("continued after line " + std::to_string(line));
      continue;
    } else if (verb == "eat") {
      exhaust_memory();
    } else if (verb == "end") {
      say("end");
      return;
    }
    end_statement(runtime.flags, line);
    say(verb + " done");
  }
}

void run_forever(Runtime& runtime) {
  set_screen_mode(runtime.screen, graphics_mode);
  for (std::uint32_t line = 1;; line = line % 100 + 1) {
    locate_cursor(runtime.screen, 1 + static_cast<std::int32_t>(line % 28), 1);
    print_text(runtime.screen, number_piece(static_cast<float>(line)), false);
    end_statement(runtime.flags, line);
  }
}

void run_ticking(Runtime& runtime) {
  set_screen_mode(runtime.screen, graphics_mode);
  draw_test_picture(runtime.screen);
  for (std::int64_t shown = -1;;) {
    const std::int64_t second =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (second != shown) {
      shown = second;
      draw_box(runtime.screen, 200, 200, 440, 280, static_cast<ColourIndex>(second % 16), draw_mode_filled);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    end_statement(runtime.flags, 1);
  }
}

std::string key_line(const TextValue& key) {
  std::string line = "key";
  for (std::int32_t i = 0; i < key.length(); ++i) line.append(" ").append(std::to_string(key.byte(i)));
  return line;
}

// The moment on the steady clock, which every process of the machine shares, in nanoseconds.
std::string now_text() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

std::string held_line(const std::vector<KeyCode>& held) {
  std::string line = "held";
  for (const KeyCode code : held) line.append(" ").append(std::to_string(code));
  return line + " at " + now_text();
}

// The checkpoint, saying when the program goes on after a pause has held it.
void checkpoint_after_pause(Runtime& runtime, std::uint32_t line) {
  if (runtime.flags.event_pending.load() == 0) return;
  const bool paused = (runtime.flags.paused.load() & 1) != 0;
  check_events(runtime.flags, line);
  if (paused) say("went on at " + now_text());
}

// A pause holds the program thread, so a thread of its own says when one begins.
void say_when_pauses_begin(const HostFlags& flags) {
  std::thread([&flags] {
    for (bool was_paused = false;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
      const bool paused = (flags.paused.load() & 1) != 0;
      if (paused && !was_paused) say("paused at " + now_text());
      was_paused = paused;
    }
  }).detach();
}

// One statement that keeps drawing: a pause holds the program only at its end.
void animate(Runtime& runtime, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (ColourIndex colour = 1; std::chrono::steady_clock::now() < end; colour = colour % 15 + 1) {
    draw_box(runtime.screen, 200, 200, 440, 280, colour, draw_mode_filled);
    say("animate " + std::to_string(colour));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

void run_keys(Runtime& runtime) {
  set_screen_mode(runtime.screen, graphics_mode);
  draw_test_picture(runtime.screen);
  draw_box(runtime.screen, 0, 0, 639, 479, 15, draw_mode_outline);
  std::vector<KeyCode> held_before = held_key_list(runtime.held_keys);
  say(held_line(held_before));
  say_when_pauses_begin(runtime.flags);
  read_commands(runtime.flags);
  say("ready");
  for (;;) {
    std::string command;
    if (next_command(command) && command.rfind("animate ", 0) == 0) {
      animate(runtime, std::stoi(command.substr(8)));
      say("animate done");
    }
    if (command == "hang") {
      say("hanging");
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    checkpoint_after_pause(runtime, 1);
    const TextValue key = poll_key(runtime);
    checkpoint_after_pause(runtime, 2);
    if (!key.empty()) say(key_line(key));
    if (text_equals(key, "!") != 0) end_program(runtime);
    checkpoint_after_pause(runtime, 3);
    const std::vector<KeyCode> held = held_key_list(runtime.held_keys);
    if (held != held_before) say(held_line(held));
    held_before = held;
    checkpoint_after_pause(runtime, 4);
  }
}

// Two halves of one picture, each drawn by a statement of its own with a slow one between them, in a
// colour that changes every cycle; between the cycles the key poll, as the board polls. "!" ends it
// through the prompt.
void run_halves(Runtime& runtime) {
  Screen& screen = runtime.screen;
  set_screen_mode(screen, graphics_mode);
  say("ready");
  for (int cycle = 0;; ++cycle) {
    const ColourIndex colour = cycle % 3 == 0 ? 1 : cycle % 3 == 1 ? 4 : 2;
    draw_box(screen, 0, 0, 319, 479, colour, draw_mode_filled);
    end_statement(runtime.flags, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    end_statement(runtime.flags, 2);
    draw_box(screen, 320, 0, 639, 479, colour, draw_mode_filled);
    end_statement(runtime.flags, 3);
    const TextValue key = poll_key(runtime);
    end_statement(runtime.flags, 4);
    if (text_equals(key, "!") != 0) end_program(runtime);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: test_programs script|forever|ticking|keys|halves\n");
    return 2;
  }
  const std::string which = argv[1];
  // The toolkit sees the other arguments only.
  argv[1] = argv[0];
  if (which == "script") run_host(argc - 1, argv + 1, run_script);
  if (which == "forever") run_host(argc - 1, argv + 1, run_forever);
  if (which == "ticking") run_host(argc - 1, argv + 1, run_ticking);
  if (which == "keys") run_host(argc - 1, argv + 1, run_keys);
  if (which == "halves") run_host(argc - 1, argv + 1, run_halves);
  std::fprintf(stderr, "unknown program %s\n", which.c_str());
  return 2;
}
