/*
 * Carries wake-ups in an eventfd counter: wake adds one, sleep_until_woken polls without reading,
 * and take_wake_ups reads it back to zero. Unless the calls are taken after waking, the next sleep
 * returns at once.
 */
#include "core/wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

bool open_wakeup(Wakeup& wakeup) {
  wakeup.descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return wakeup.descriptor >= 0;
}

void wake(const Wakeup& wakeup) {
  if (wakeup.descriptor < 0) return;
  const std::uint64_t one = 1;
  // Only a counter at its very top refuses, and that one wakes the sleeper as well.
  while (write(wakeup.descriptor, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void take_wake_ups(const Wakeup& wakeup) {
  if (wakeup.descriptor < 0) return;
  std::uint64_t count = 0;
  // One read takes the whole count, so three wakes go together; with none waiting it fails at once
  // with EAGAIN.
  while (read(wakeup.descriptor, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool sleep_until_woken(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Worked out afresh each pass, so a signal's interruption does not lengthen the sleep.
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    pollfd waiting{wakeup.descriptor, POLLIN, 0};  // a descriptor of -1 is passed over: a plain sleep
    const int ready = ppoll(&waiting, 1, &timeout, nullptr);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

int poll_timeout_ms(std::chrono::steady_clock::time_point deadline) {
  // Rounded up: 0.3 ms left gives 1, where 0 would have poll spin until the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}
