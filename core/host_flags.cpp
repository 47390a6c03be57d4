/*
 * Raises the flags by which threads stop or interrupt one another, storing each before its wake so
 * that the woken thread finds it set.
 */
#include "core/host_flags.h"

namespace {

std::atomic<void (*)()> pause_step_follower{nullptr};

}  // namespace

std::uint8_t PauseBits::followed(std::uint8_t before) {
  // Loaded once, so the pointer tested is the one called even if it is replaced meanwhile.
  if (const auto follower = pause_step_follower.load(std::memory_order_relaxed)) follower();
  return before;
}

void follow_pause_steps(void (*follower)()) { pause_step_follower.store(follower); }

void raise_error(HostFlags& flags, std::int32_t code) {
  const std::uint32_t recorded = code > 0 ? static_cast<std::uint32_t>(code) : error_illegal_function_call;
  std::uint32_t none = 0;
  // With 5 already pending, a later 4 changes nothing.
  if (flags.pending_error.compare_exchange_strong(none, recorded)) flags.event_pending.store(1);
}

void request_exit(HostFlags& flags) {
  flags.exit_requested.store(1);
  wake(flags.frame_wake);
}

void request_close(HostFlags& flags) {
  flags.close_requested.fetch_or(1);
  wake(flags.frame_wake);
}

void signal_event(HostFlags& flags) {
  flags.event_pending.store(1);
  wake(flags.program_wake);
}
