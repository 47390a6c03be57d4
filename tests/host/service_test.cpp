// The real program started as a service manager starts it (Type=notify with a watchdog): what it says
// on the manager's socket, a datagram socket of the test's own named by NOTIFY_SOCKET. It is ready
// with its first picture, alive while it runs, is paused or waits at the prompt, silent once its
// program hangs or its display stops answering, and stopping at its end.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/program_window.h"
#include "tests/support/temporary_directory.h"

namespace test_support {
namespace {

// The watchdog's interval the tests give: the program says it is alive at least twice in each.
constexpr auto interval = 4s;
constexpr auto longest_silence = interval / 2;

// A service manager's notification socket.
class NotifySocket {
 public:
  struct Message {
    std::string text;
    Clock::time_point at;
  };

  NotifySocket() : path_((directory_.path() / "notify").string()) {
    descriptor_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (descriptor_ < 0 || bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("no notification socket at " + path_);
  }
  ~NotifySocket() { close(descriptor_); }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  // What a program started as the tests' service needs in its environment.
  std::vector<std::string> environment() const {
    return {"NOTIFY_SOCKET=" + path_, "WATCHDOG_USEC=" + std::to_string(std::chrono::microseconds(interval).count())};
  }
  // The next message within `timeout`.
  std::optional<Message> next(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{descriptor_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return std::nullopt;
      char text[4096];
      const ssize_t length = recv(descriptor_, text, sizeof text, 0);
      if (length >= 0) return Message{std::string(text, static_cast<std::size_t>(length)), Clock::now()};
    }
  }
  // Each message that comes within `span` from now.
  std::vector<Message> during(std::chrono::milliseconds span) {
    std::vector<Message> messages;
    const auto end = Clock::now() + span;
    while (const auto message = next(std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now())))
      messages.push_back(*message);
    return messages;
  }
  // Waits for `text`, passing over the others; the moment it came.
  std::optional<Clock::time_point> wait_for(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    while (const auto message = next(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())))
      if (message->text == text) return message->at;
    return std::nullopt;
  }

 private:
  TemporaryDirectory directory_;
  std::string path_;
  int descriptor_ = -1;
};

// The watchdog was told the program is alive at least twice in every interval of `span`, which began at
// `from`: no silence longer than half an interval.
::testing::AssertionResult alive_throughout(const std::vector<NotifySocket::Message>& messages, Clock::time_point from,
                                            Clock::time_point to) {
  Clock::time_point last = from;
  for (const auto& message : messages) {
    if (message.text != "WATCHDOG=1") continue;
    if (message.at - last > longest_silence)
      return ::testing::AssertionFailure()
             << "silent for " << std::chrono::duration_cast<std::chrono::milliseconds>(message.at - last).count()
             << " ms";
    last = message.at;
  }
  if (to - last > longest_silence)
    return ::testing::AssertionFailure() << "silent for the last "
                                         << std::chrono::duration_cast<std::chrono::milliseconds>(to - last).count()
                                         << " ms";
  return ::testing::AssertionSuccess();
}

std::size_t alive_count(const std::vector<NotifySocket::Message>& messages) {
  return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                [](const auto& message) { return message.text == "WATCHDOG=1"; }));
}

class UnderServiceManager : public ::testing::TestWithParam<bool> {
 protected:
  // The keys program as the manager starts it, on `display` (the test program's own where empty);
  // returns once it has said it is ready, with its window found.
  void start(const std::string& display = "") {
    std::vector<std::string> command{TEST_PROGRAMS, "keys"};
    if (GetParam()) command.push_back("--power-save");
    std::vector<std::string> environment = notify.environment();
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    client = std::make_unique<XClient>(display);
    process = std::make_unique<ChildProcess>(command, environment);
    const std::optional<Clock::time_point> ready = notify.wait_for("READY=1");
    ASSERT_TRUE(ready) << "never ready: " << process->standard_error();
    // Not before its first picture: the window is there at the board's size, and shows the program's
    // screen.
    const std::optional<XWindow> found = client->find_window("Untitled", 100ms);
    ASSERT_TRUE(found) << "ready before its window was there";
    window = *found;
    const WindowGeometry at = client->geometry(window);
    EXPECT_TRUE(at.width == 640 && at.height == 480) << "ready at " << at.width << " x " << at.height;
    Image last;
    EXPECT_TRUE(client->wait_until_shown(
        window, [](const Image& image) { return image.width == 640 && image.at(0, 0) == 0xFFFFFF; }, 2s, &last))
        << "ready without the program's picture";
    ASSERT_TRUE(process->wait_for_line("ready"));
    client->set_input_focus(window);
    ASSERT_TRUE(client->wait_for_focus(window));
  }
  // The watchdog is told the program is alive for an interval and a half from now.
  void expect_alive(const char* while_) {
    const auto from = Clock::now();
    const auto messages = notify.during(std::chrono::duration_cast<std::chrono::milliseconds>(interval * 3 / 2));
    EXPECT_TRUE(alive_throughout(messages, from, Clock::now())) << while_;
  }
  // Once the fault has had an interval to show, the watchdog hears nothing for another.
  void expect_silent(const char* while_) {
    notify.during(interval);
    EXPECT_EQ(alive_count(notify.during(interval)), 0u) << "still alive " << while_;
  }

  NotifySocket notify;
  std::unique_ptr<XServer> own_server;  // a server of the test's own outlives its clients
  std::unique_ptr<XClient> client;
  std::unique_ptr<ChildProcess> process;
  XWindow window = 0;
};

// Ready after its first picture; alive while it runs, while paused and at the prompt; stopping at the end,
// and nothing after that.
TEST_P(UnderServiceManager, IsReadyWithItsFirstPictureAliveWhileRunningPausedOrPromptingAndStopsAtItsEnd) {
  start();
  expect_alive("running");
  client->type_key("Pause");
  ASSERT_TRUE(process->wait_for_line_starting("paused at "));
  expect_alive("paused");
  client->type_key("a");  // ends the pause, and is not taken
  ASSERT_TRUE(process->wait_for_line_starting("went on at "));
  client->type_key("1", {"Shift_L"});
  ASSERT_TRUE(process->wait_for_line("key 33"));
  expect_alive("at the prompt");
  client->type_key("x");
  const std::optional<int> status = process->wait_exit(10s);
  ASSERT_TRUE(status) << "still running after the prompt's key";
  EXPECT_EQ(*status, 0);
  std::vector<NotifySocket::Message> after = notify.during(100ms);
  const auto stopping = std::find_if(after.begin(), after.end(), [](const auto& m) { return m.text == "STOPPING=1"; });
  ASSERT_NE(stopping, after.end()) << "no STOPPING=1 at the end";
  EXPECT_EQ(alive_count({stopping, after.end()}), 0u) << "alive after it said it was stopping";
}

// A program that hangs in a statement is no longer alive, whatever the window does.
TEST_P(UnderServiceManager, FallsSilentOnceItsProgramHangs) {
  start();
  expect_alive("running");
  process->write_line("hang");
  ASSERT_TRUE(process->wait_for_line("hanging"));
  expect_silent("with its program hung");
}

// A display that stops answering holds the window thread, and the watchdog hears nothing until it
// answers again; then the program goes on and ends on the close request.
TEST_P(UnderServiceManager, FallsSilentWhileItsDisplayStopsAnsweringAndGoesOnAfter) {
  own_server = std::make_unique<XServer>("1280x1024x24", false);
  start(own_server->display_name());
  expect_alive("running");
  own_server->hold(true);
  expect_silent("with its display stopped");
  own_server->hold(false);
  ASSERT_TRUE(notify.wait_for("WATCHDOG=1", 10s)) << "not alive again once the display answered";
  expect_alive("once the display answered again");
  client->send_close_request(window);
  const std::optional<int> status = process->wait_exit(10s);
  ASSERT_TRUE(status) << "still running after the close request";
  EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Pacing, UnderServiceManager, ::testing::Bool(), pacing_name);

}  // namespace
}  // namespace test_support
