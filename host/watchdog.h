#pragma once
// The service manager's watchdog: a board started by a service manager that watches it (systemd's
// WatchdogSec) says it is alive only while it is, so that one that stops showing its picture, or whose
// program hangs, is ended and started again. Decisions only; the host's watchdog thread looks at the
// signs and says so.

#include <chrono>
#include <cstdint>

// How often the watchdog thread looks at the signs of life, how old a sign may be, and how long the
// window thread may sleep between two turns of its loop, for the service manager's interval.
struct WatchdogTimes {
  std::chrono::nanoseconds look_every{0};
  std::chrono::nanoseconds signs_fresh_for{0};
  std::chrono::milliseconds window_turn_at_most{0};
};

// Eight looks an interval, so that even a late one leaves the manager two or more in each; a sign
// fresh for half the interval, so that a board that hangs stops saying so within half of one; the window
// round its loop four times an interval at least, also where nothing wakes it.
WatchdogTimes watchdog_times(std::chrono::microseconds interval);

// What the watchdog thread sees, all on the steady clock in nanoseconds.
struct LifeSigns {
  std::int64_t now = 0;
  std::int64_t window_turn = 0;   // the window thread last came round its event loop
  std::int64_t program_beat = 0;  // the program thread last passed its checkpoint
  bool program_waiting = false;   // it waits where it may: at rest in its key poll, paused, at the prompt or
                                  // an error report
};

// Alive: the window thread came round its loop within `fresh_for`, and the program thread passed its
// checkpoint within it or waits where it may.
bool shows_life(const LifeSigns& signs, std::chrono::nanoseconds fresh_for);
