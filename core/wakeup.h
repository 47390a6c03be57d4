#pragma once
// A wake-up call from one thread to another that sleeps until it comes: an eventfd, so that the
// sleeper can wait for it beside the display's connections in one poll. Calls before it is opened do
// nothing, which keeps the threads that never sleep on one as they are.

#include <chrono>

struct Wakeup {
  int descriptor = -1;  // set once at start-up, before the threads that use it
};

// False where no descriptor is left: the wake-ups then do nothing and the sleeper only times out.
bool open_wakeup(Wakeup& wakeup);

// Any thread. Does not block: the call waits in the descriptor until the sleeper takes it.
void wake(const Wakeup& wakeup);

// The sleeper, on waking: takes the calls that came, so that the next sleep waits for a new one.
void take_wake_ups(const Wakeup& wakeup);

// Sleeps until a call comes or `deadline` passes, whichever is first; a call that came before returns
// at once. The calls stay to be taken. True where a call came.
bool sleep_until_woken(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline);

// The time left until `deadline` as poll() takes it: none is 0, and at most a day.
int poll_timeout_ms(std::chrono::steady_clock::time_point deadline);
