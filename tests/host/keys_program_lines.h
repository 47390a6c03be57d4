#pragma once
// Reading the lines the keys test program says: "held C C ... at NS" when the keys held change, and
// "paused at NS", "went on at NS" around a pause, NS being the moment on the steady clock.

#include <chrono>
#include <sstream>
#include <string>

#include "runtime/key_codes.h"
#include "tests/support/x_session.h"

namespace test_support {

// Whether a "held" line lists `code`.
inline bool holds(const std::string& held_line, KeyCode code) {
  std::istringstream words(held_line);
  std::string word;
  while (words >> word)
    if (word == std::to_string(code)) return true;
  return false;
}

// The moment a line "... at NS" gives.
inline Clock::time_point moment_of(const std::string& line) {
  return Clock::time_point{std::chrono::nanoseconds(std::stoll(line.substr(line.find(" at ") + 4)))};
}

}  // namespace test_support
