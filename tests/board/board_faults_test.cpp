// The real board under hard use: its X server going away, floods of keys, keys while it is held, and
// what it has open while it runs.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board_window_fixture.h"
#include "tests/support/temporary_directory.h"

namespace test_support {
namespace {

constexpr std::uint32_t white = board_white;
const std::string prompt = "Press any key to continue";

long long milliseconds_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string clock_line(XClient& client, XWindow window) { return read_text(client.capture(window), 2, 70, 8, white); }

// The board cycles: its clock line shows another second. It shows one every second, so ten seconds
// only catch a board that stands still.
::testing::AssertionResult keeps_cycling(XClient& client, XWindow window) {
  const std::string first = clock_line(client, window);
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    if (clock_line(client, window) != first) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the clock line stays at " << first;
}

// The board is held: its clock line stands through two and a half turns of its second, longer than a
// busy machine keeps a cycling board's picture back. The clock line it stands at, or nothing when it
// never stands within twenty seconds.
std::optional<std::string> stands_still(XClient& client, XWindow window) {
  for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
    const std::string before = clock_line(client, window);
    std::this_thread::sleep_for(2500ms);
    if (clock_line(client, window) == before) return before;
  }
  return std::nullopt;
}

TEST(BoardFaults, TheXServerGoingAwayEndsItWithStatusOne) {
  ASSERT_FALSE(faketime_library().empty()) << "libfaketime is not installed";
  XServer server("1920x1080x24", false);
  auto client = std::make_unique<XClient>(server.display_name());
  auto process = start_board_at(ELECTION_BOARD, "2000-11-26 22:30:00", {"DISPLAY=" + server.display_name()});
  const auto window = client->find_window("Untitled");
  ASSERT_TRUE(window) << process->standard_error();
  ASSERT_TRUE(client->wait_for_size(*window, 640, 480));
  ASSERT_TRUE(wait_until_board_placed(*client, *window));
  ASSERT_TRUE(keeps_cycling(*client, *window));
  client.reset();  // the test's own connection would go down with the server too

  const auto killed = server.kill_now();
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status) << "still running 5 s after its X server went away";
  EXPECT_EQ(*status, 1) << process->standard_error();
  std::printf("ended %lld ms after the server went away\n", milliseconds_since(killed));
}

// A start that fails for want of file descriptors or of memory says which, where the toolkit or the
// GL driver would blame the display that is there. Each limit fails a different step: the keyboard's
// connections, the toolkit's, the GL driver's files, its address space.
TEST(BoardFaults, AStartWithoutDescriptorsOrMemoryEndsWithOneAndNamesWhatItLacked) {
  XServer server("1024x768x24", false);
  struct Case {
    const char* limit;  // prlimit's option
    const char* lacked;
  };
  std::vector<Case> cases = {
      {"--nofile=4", "too many open files"},
      {"--nofile=5", "too many open files"},
      {"--nofile=6", "too many open files"},
  };
#ifndef __SANITIZE_ADDRESS__  // whose shadow memory needs far more address space than these
  cases.push_back({"--as=33554432", "out of memory"});
  cases.push_back({"--as=167772160", "out of memory"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    ChildProcess process({"prlimit", c.limit, ELECTION_BOARD}, {"DISPLAY=" + server.display_name()});
    const auto status = process.wait_exit(30s);
    ASSERT_TRUE(status) << "still running under " << c.limit;
    EXPECT_EQ(*status, 1);
    EXPECT_NE(process.standard_error().find(c.lacked), std::string::npos) << process.standard_error();
  }
}

// With no display named, unset or empty, it says so in one line of its own and ends with 1; a display
// named that refuses keeps the toolkit's word.
TEST(BoardFaults, WithoutADisplayNamedItSaysSoAndEndsWithOne) {
  const std::string no_display = "election-board: no X display to open: DISPLAY is not set and -display names none\n";
  const std::vector<std::vector<std::string>> commands = {
      {"env", "-u", "DISPLAY", ELECTION_BOARD},
      {"env", "DISPLAY=", ELECTION_BOARD},
      {"env", "DISPLAY=", ELECTION_BOARD, "-display", ""},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[1]);
    ChildProcess process(command);
    const auto status = process.wait_exit(30s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string said = process.standard_error();
    EXPECT_EQ(said.substr(said.find_last_of('/', said.find(':')) + 1), no_display) << said;
  }
  ChildProcess refused({"env", "-u", "DISPLAY", ELECTION_BOARD, "-display", ":999"});
  const auto status = refused.wait_exit(30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(refused.standard_error().find("no X display to open"), std::string::npos) << refused.standard_error();
  EXPECT_NE(refused.standard_error().find(":999"), std::string::npos) << refused.standard_error();
}

class BoardKeys : public BoardWindowTest {};

// Letters, digits, function and editing keys, the six modifiers, the three locks (each twice, so that
// the flood leaves them as they were), and Pause with the key that resumes after it. No "!", and no
// key pressed while another is held, so no combination ends the program.
const std::vector<std::string> flood_keys = {
    "a",         "q",         "z",       "m",       "7",           "F1",          "F2",    "F5",
    "F11",       "F12",       "Shift_L", "Shift_R", "Control_L",   "Control_R",   "Alt_L", "Alt_R",
    "Caps_Lock", "Caps_Lock", "space",   "Tab",     "Num_Lock",    "Num_Lock",    "Home",  "Left",
    "BackSpace", "Escape",    "Return",  "KP_5",    "Scroll_Lock", "Scroll_Lock", "Pause", "b",
};

TEST_F(BoardKeys, TenThousandKeysInBurstsLeaveItCyclingAndExclamationStillEndsIt) {
  start("2000-11-26 21:00:00");
  focus();
  constexpr int bursts = 100, keys_per_burst = 100;
  std::size_t next = 0;
  const auto flood_start = Clock::now();
  for (int burst = 0; burst < bursts; ++burst) {
    std::vector<std::string> keys;
    for (int i = 0; i < keys_per_burst; ++i) keys.push_back(flood_keys[next++ % flood_keys.size()]);
    client.type_burst(keys);
    std::this_thread::sleep_for(10ms);
  }
  std::printf("typed %d keys in %lld ms\n", bursts * keys_per_burst, milliseconds_since(flood_start));
  // Num Lock switched on while Ctrl is held pauses the program, and the frame thread compares the lock
  // states with the keys held only every 32 ms, so the flood may have left it held, or may yet: a key
  // resumes it, and another one if the pause began only after that.
  bool cycling = false;
  for (int key = 0; key < 3 && !cycling; ++key) {
    client.type_key("x");
    cycling = static_cast<bool>(keeps_cycling(client, window));
  }
  EXPECT_FALSE(process->wait_exit(0ms)) << process->standard_error();
  EXPECT_TRUE(cycling) << "the board stands still after the flood";
  EXPECT_EQ(read_row(client.capture(window), 30, white), "");
  end_with_exclamation_and_a_key();
}

// After keys that end a pause: true when the prompt shows, false when the board cycles on for three
// seconds without it (it takes a waiting key every cycle, hundreds a second, so by then it has taken
// them all, however busy the machine), nothing when it does neither.
std::optional<bool> prompts_after_pause(XClient& client, XWindow window, const std::string& held_at) {
  std::optional<Clock::time_point> cycling_since;
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    const Image image = client.capture(window);
    if (read_row(image, 30, white) == prompt) return true;
    if (!cycling_since && read_text(image, 2, 70, 8, white) != held_at) cycling_since = Clock::now();
    if (cycling_since && Clock::now() - *cycling_since > 3s) return false;
  }
  return std::nullopt;
}

// Pause holds the board in its checkpoint, where it takes no keys; the key that ends the pause is not
// queued. The board wakes only every 10 ms to see the pause ended, so keys typed as one burst right
// after the resuming key are queued before it takes any: the buffer keeps fifteen of them.
TEST_F(BoardKeys, KeysTypedAsThePauseEndsObeyTheFifteenEntryBuffer) {
  struct Case {
    int letters_before_exclamation;
    bool exclamation_kept;
  };
  for (const Case& c : {Case{14, true}, Case{15, false}}) {
    SCOPED_TRACE(std::to_string(c.letters_before_exclamation) + " letters, then \"!\"");
    // The board may wake within the burst, now and then: it then takes a key early, and a sixteenth
    // fits. A lost "!" in any of three tries shows the limit; a kept one in all three would be a fault.
    bool as_expected = false;
    for (int attempt = 0; attempt < 3 && !as_expected; ++attempt) {
      start("2000-11-26 22:00:00");
      focus();
      client.type_key("Pause");
      const auto held = stands_still(client, window);
      ASSERT_TRUE(held) << "Pause did not hold the board";

      std::vector<std::string> keys = {"a"};  // ends the pause
      for (int i = 0; i < c.letters_before_exclamation; ++i) keys.push_back(std::string(1, 'b' + i % 20));
      keys.push_back("exclam");
      client.type_burst(keys);
      const auto prompted = prompts_after_pause(client, window, *held);
      ASSERT_TRUE(prompted) << "neither the prompt nor the board cycling on";
      as_expected = *prompted == c.exclamation_kept;
      if (!*prompted) {
        client.type_key("1", {"Shift_L"});  // the buffer took its fifteen and works on
        ASSERT_TRUE(bottom_row_reads(prompt));
      }
      client.type_key("space");
      ASSERT_TRUE(process->wait_exit(time_to_end)) << "the prompt's key did not end it";
      TearDown();
      window = 0;
      if (!as_expected) std::printf("attempt %d: the board took a key within the burst\n", attempt + 1);
    }
    EXPECT_TRUE(as_expected);
  }
}

class BoardTouches : public BoardWindowTest {};

struct OpenDescriptor {
  int number;
  std::string target;  // what /proc shows it as
  struct stat status;
  int access_mode;  // O_RDONLY, O_WRONLY or O_RDWR
};

std::vector<OpenDescriptor> open_descriptors(pid_t pid) {
  std::vector<OpenDescriptor> found;
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return found;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    OpenDescriptor descriptor{std::atoi(entry->d_name), "", {}, -1};
    const std::string path = directory + "/" + entry->d_name;
    char target[512];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    descriptor.target = std::string(target, length > 0 ? length : 0);
    if (stat(path.c_str(), &descriptor.status) != 0) continue;  // closed meanwhile
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
    for (std::string line; std::getline(info, line);)
      if (line.rfind("flags:", 0) == 0) descriptor.access_mode = std::stoi(line.substr(6), nullptr, 8) & O_ACCMODE;
    found.push_back(descriptor);
  }
  closedir(listing);
  return found;
}

// The process at the other end of a Unix socket of `pid`'s, by the peer's credentials; 0 when unknown.
pid_t socket_peer(pid_t pid, int descriptor) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return 0;
  const int socket = static_cast<int>(syscall(SYS_pidfd_getfd, process, descriptor, 0));
  close(process);
  if (socket < 0) return 0;
  ucred peer{};
  socklen_t size = sizeof peer;
  int domain = 0;
  socklen_t domain_size = sizeof domain;
  const bool unix_socket = getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &domain, &domain_size) == 0 && domain == AF_UNIX;
  const bool known = getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  close(socket);
  return unix_socket && known ? peer.pid : 0;
}

std::string process_name(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::vector<std::string> directory_entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(listing))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(listing);
  }
  return names;
}

// Its standard streams are the test's pipes; beyond them it may read files, never write one, and its
// only sockets lead to the X server. With its home, cache and working directory in an empty one, it
// leaves that empty. It runs on the real clock here: the fake clock's library keeps files of its own.
TEST_F(BoardTouches, NoFileOpenForWritingNoSocketButTheDisplayAndNothingWritten) {
  const TemporaryDirectory home;
  ASSERT_FALSE(home.path().empty());
  const std::string directory = home.path().string();
  start_plain({"HOME=" + directory, "XDG_CACHE_HOME=" + directory + "/.cache", "TMPDIR=" + directory}, directory);
  focus();
  client.type_key("a");  // a key taken, and a few seconds of frames
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(keeps_cycling(client, window));

  int sockets = 0;
  for (const OpenDescriptor& descriptor : open_descriptors(process->pid())) {
    SCOPED_TRACE("descriptor " + std::to_string(descriptor.number) + ": " + descriptor.target);
    if (S_ISREG(descriptor.status.st_mode)) {
      EXPECT_EQ(descriptor.access_mode, O_RDONLY) << "a file open for writing";
    }
    if (S_ISSOCK(descriptor.status.st_mode)) {
      ++sockets;
      const pid_t peer = socket_peer(process->pid(), descriptor.number);
      EXPECT_EQ(process_name(peer), "Xvfb") << "a socket not to the display";
    }
    if (descriptor.number <= 2) {
      EXPECT_TRUE(S_ISFIFO(descriptor.status.st_mode)) << "not the test's pipe";
    }
  }
  EXPECT_GE(sockets, 1) << "no display connection";

  client.send_close_request(window);
  ASSERT_TRUE(process->wait_exit(time_to_end));
  EXPECT_EQ(directory_entries(directory), std::vector<std::string>{});
}

}  // namespace
}  // namespace test_support
