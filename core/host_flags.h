#pragma once
// The flags through which the window, program and frame threads pause and stop one another, and the
// run-time error that waits to be reported at the end of the board's current statement.

#include <atomic>
#include <cstdint>

#include "core/wakeup.h"

// The pause's bits. The window thread's keys and the frame thread's locks both begin and end a pause,
// so each call is one atomic step, and ending one is a single fetch_and that takes and clears the hold
// at once. A test may follow every step (follow_pause_steps), to act between two of them as the other
// thread could.
class PauseBits {
 public:
  std::uint8_t load() const { return followed(bits_.load()); }
  std::uint8_t fetch_or(std::uint8_t bits) { return followed(bits_.fetch_or(bits)); }
  std::uint8_t fetch_and(std::uint8_t bits) { return followed(bits_.fetch_and(bits)); }
  void store(std::uint8_t bits) { followed(bits_.exchange(bits)); }

 private:
  static std::uint8_t followed(std::uint8_t before);
  std::atomic<std::uint8_t> bits_{0};
};

// Called after each step on any PauseBits, on the thread that took it; none in the board. A follower
// that takes steps itself sets none first.
void follow_pause_steps(void (*follower)());

struct HostFlags {
  std::atomic<std::uint8_t> exit_requested{0};    // asks the frame thread to end the process
  std::atomic<std::uint32_t> close_requested{0};  // bit 0: the window's close request
  std::atomic<std::uint8_t> stop_requested{0};    // the exit sequence has begun
  std::atomic<std::uint8_t> program_stopped{0};   // the program thread has stopped for good
  std::atomic<std::int32_t> event_pending{0};     // check_events must run after the current statement
  PauseBits paused;                               // bit 0: held by the Pause key
  std::atomic<std::uint32_t> pending_error{0};    // code of the error waiting to be reported, 0 for none
  std::atomic<std::uint32_t> error_line{0};       // line of the statement being reported
  std::atomic<std::uint8_t> report_open{0};       // the error report is on the screen, awaiting its answer
  std::atomic<std::uint8_t> exit_status{0};       // what the exit sequence ends the process with
  // Signs of life for a service manager's watchdog: the steady clock's nanoseconds when the program
  // last passed its checkpoint (the watchdog sets event_pending to have it pass one), and whether it
  // waits for the user as long as the user likes: held by a pause, or at the prompt for its last key.
  std::atomic<std::int64_t> program_beat_ns{0};
  std::atomic<std::uint8_t> program_waiting{0};
  // Opened only where the program and frame threads sleep until they are needed (power saving):
  // each flag that concerns one of them then wakes it.
  Wakeup program_wake;  // a key, a pause, the end of the run
  Wakeup frame_wake;    // the program at rest, an exit or close request, a surface change, a lock change
};

// Each sets its flag and wakes the thread that acts on it.
void request_exit(HostFlags& flags);   // exit_requested: the frame thread ends the process
void request_close(HostFlags& flags);  // close_requested bit 0: the window's close request
void signal_event(HostFlags& flags);   // event_pending: the program passes its checkpoint

// Run-time error codes raised by the screen runtime and the board's data reader.
inline constexpr std::int32_t error_out_of_data = 4;
inline constexpr std::int32_t error_illegal_function_call = 5;

// Records `code` as the pending error unless one is pending already (the first error of a statement is
// the one reported); codes of 0 or below become 5.
void raise_error(HostFlags& flags, std::int32_t code);

// While an error is pending the screen operations return at once without effect.
inline bool error_pending(const HostFlags& flags) { return flags.pending_error.load() != 0; }
