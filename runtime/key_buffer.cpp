#include "runtime/key_buffer.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "runtime/checkpoint.h"
#include "screen/clock_text.h"

namespace {

constexpr std::uint8_t offset_after(std::uint8_t offset) {
  return offset == key_buffer_last_offset ? key_buffer_first_offset : static_cast<std::uint8_t>(offset + 2);
}

std::uint8_t& byte_at(KeyBuffer& buffer, std::uint8_t offset) { return buffer.bytes[offset - key_buffer_first_offset]; }

bool key_waiting(const KeyBuffer& buffer) {
  return buffer.head.load(std::memory_order_relaxed) != buffer.tail.load(std::memory_order_acquire);
}

bool woken_for(const KeyBuffer& buffer, const HostFlags& flags) {
  return key_waiting(buffer) || flags.event_pending.load() != 0;
}

using SteadyTime = std::chrono::steady_clock::time_point;

void rest_until_change(KeyBuffer& buffer, HostFlags& flags, PollPacing& pacing, ProgramRest& rest) {
  const SteadyTime now = std::chrono::steady_clock::now();
  const ClockTick tick = read_clock_tick();
  std::optional<SteadyTime> deadline = rest_deadline(pacing, tick, now);
  // Calls that came while the program was awake were for what it has already seen.
  take_wake_ups(flags.program_wake);
  if (!deadline || woken_for(buffer, flags)) {
    pacing.last_poll = now;
    std::this_thread::yield();
    return;
  }
  rest.rests.fetch_add(1);
  rest.resting.store(1);
  wake(flags.frame_wake);
  // Every call in a rest is news for the program: a key, a flag, a change of the keys held.
  while (!sleep_until_woken(flags.program_wake, *deadline)) {
    // The clock's own reading decides: the second it shows may come a little after the moment foreseen.
    const ClockTick later = read_clock_tick();
    if (later.second != tick.second || !later.until_next || later.second_length < power_save_poll_period) break;
    deadline = std::chrono::steady_clock::now() + std::max(*later.until_next, std::chrono::nanoseconds(500000));
  }
  rest.resting.store(0);
  rest.awake_since_ns.store(steady_nanoseconds());
  { const std::lock_guard read_ended(rest.reading); }
  pacing.last_poll = std::chrono::steady_clock::now();
}

}  // namespace

std::optional<SteadyTime> rest_deadline(PollPacing& pacing, const ClockTick& tick, SteadyTime now) {
  const bool new_second = tick.second != pacing.second_at_last_poll;
  pacing.second_at_last_poll = tick.second;
  if (!tick.until_next || tick.second_length < power_save_poll_period)
    return std::max(now, pacing.last_poll + power_save_poll_period);
  if (new_second) return std::nullopt;
  return now + *tick.until_next;
}

void empty_key_buffer(KeyBuffer& buffer) {
  buffer.head.store(key_buffer_first_offset);
  buffer.tail.store(key_buffer_first_offset);
}

bool put_key(KeyBuffer& buffer, KeyEntry entry) {
  const std::uint8_t tail = buffer.tail.load(std::memory_order_relaxed);  // this thread's own
  const std::uint8_t next = offset_after(tail);
  // Acquire: the reader has finished with the slot it gave up before we write it again.
  if (next == buffer.head.load(std::memory_order_acquire)) return false;
  byte_at(buffer, tail) = entry.first;
  byte_at(buffer, static_cast<std::uint8_t>(tail + 1)) = entry.second;
  buffer.tail.store(next, std::memory_order_release);  // the entry's bytes before the new tail
  return true;
}

TextValue poll_key(KeyBuffer& buffer, HostFlags& flags) {
  PollPacing unpaced;
  ProgramRest no_rest;
  return poll_key(buffer, flags, unpaced, no_rest);
}

TextValue poll_key(KeyBuffer& buffer, HostFlags& flags, PollPacing& pacing, ProgramRest& rest) {
  if (error_pending(flags)) return {};
  if (pacing.until_change) {
    rest_until_change(buffer, flags, pacing, rest);
  } else if (pacing.period.count() > 0) {
    std::this_thread::sleep_until(pacing.last_poll + pacing.period);
    pacing.last_poll = std::chrono::steady_clock::now();
  } else {
    std::this_thread::yield();  // a zero-length sleep returns without giving up the processor
  }
  const std::uint8_t head = buffer.head.load(std::memory_order_relaxed);  // this thread's own
  if (head == buffer.tail.load(std::memory_order_acquire)) return {};
  const char first = static_cast<char>(byte_at(buffer, head));
  const char second = static_cast<char>(byte_at(buffer, static_cast<std::uint8_t>(head + 1)));
  buffer.head.store(offset_after(head), std::memory_order_release);  // the slot is read before it is given back
  if (first != 0 || second == 0) return TextValue(std::string(1, first));
  return TextValue(std::string{first, second});
}
