#pragma once
// Waiting, within one process, for something another thread makes true.

#include <chrono>
#include <thread>

namespace test_support {

// Waits until `holds` is true, looking every millisecond; false after `timeout`.
template <typename Condition>
bool wait_until(Condition holds, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace test_support
