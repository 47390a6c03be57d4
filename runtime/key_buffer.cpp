#include "runtime/key_buffer.h"

#include <thread>

namespace {

constexpr std::uint8_t offset_after(std::uint8_t offset) {
  return offset == key_buffer_last_offset ? key_buffer_first_offset : static_cast<std::uint8_t>(offset + 2);
}

std::uint8_t& byte_at(KeyBuffer& buffer, std::uint8_t offset) { return buffer.bytes[offset - key_buffer_first_offset]; }

}  // namespace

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
  return poll_key(buffer, flags, unpaced);
}

TextValue poll_key(KeyBuffer& buffer, HostFlags& flags, PollPacing& pacing) {
  if (error_pending(flags)) return {};
  if (pacing.period.count() > 0) {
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
