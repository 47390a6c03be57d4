#pragma once
// The key buffer in the layout of the PC BIOS keyboard buffer: keys on their way from the window
// thread, which adds them, to the program thread, which takes them.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/host_flags.h"
#include "runtime/key_table.h"
#include "screen/text_value.h"

// Sixteen two-byte slots at byte offsets 30 to 60, the offset after 60 being 30. head is the oldest
// entry's offset, tail where the next goes; the buffer is full when the offset after tail is head, so
// it holds at most 15 entries. One writer (the window thread) moves tail, one reader (the program
// thread) moves head.
inline constexpr std::uint8_t key_buffer_first_offset = 30;
inline constexpr std::uint8_t key_buffer_last_offset = 60;

struct KeyBuffer {
  std::array<std::uint8_t, 32> bytes{};  // the bytes at offsets 30 to 61
  std::atomic<std::uint8_t> head{key_buffer_first_offset};
  std::atomic<std::uint8_t> tail{key_buffer_first_offset};
};

void empty_key_buffer(KeyBuffer& buffer);  // before the threads start

// Adds the entry; when the buffer is full the entry is lost and the result is false. Window thread.
bool put_key(KeyBuffer& buffer, KeyEntry entry);

// How often the program thread polls for a key. With a period, each poll first sleeps until that long
// after the one before, in place of the yield, so the board begins a cycle at most that often: the
// same cycles, fewer of them. Program thread only, set before it starts.
struct PollPacing {
  std::chrono::microseconds period{0};  // 0: only the yield, as often as the processor allows
  std::chrono::steady_clock::time_point last_poll{};
};

// The power-saving period: a cycle at most every 10 ms, a hundred a second, where the frame thread
// looks at the picture every 32 ms.
inline constexpr std::chrono::microseconds power_save_poll_period{10000};

// The oldest key as text: empty when none is waiting (or while an error is pending, when nothing is
// taken); one byte for a character; 0 and the code for an extended key. Yields the processor first,
// or sleeps out `pacing`'s period: the board's only pause. Program thread.
TextValue poll_key(KeyBuffer& buffer, HostFlags& flags, PollPacing& pacing);
TextValue poll_key(KeyBuffer& buffer, HostFlags& flags);  // unpaced
