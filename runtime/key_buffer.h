#pragma once
// The key buffer in the layout of the PC BIOS keyboard buffer: keys on their way from the window
// thread, which adds them, to the program thread, which takes them.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

#include "core/host_flags.h"
#include "runtime/key_table.h"
#include "screen/clock_text.h"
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
// same cycles, fewer of them. Saving power, a poll rests instead until something can change (see
// poll_key). Program thread only, set before it starts.
struct PollPacing {
  std::chrono::microseconds period{0};  // 0: only the yield, as often as the processor allows
  std::chrono::steady_clock::time_point last_poll{};
  bool until_change = false;  // rest until a key, a flag or the clock's next second
  std::int64_t second_at_last_poll = std::numeric_limits<std::int64_t>::min();  // the clock's, as it began
};

// The power-saving period: a cycle at most every 10 ms, a hundred a second, where the frame thread
// looks at the picture every 32 ms. Resting until a change keeps it where the clock's seconds come
// faster than that.
inline constexpr std::chrono::microseconds power_save_poll_period{10000};

// When a rest that begins `now` ends at the latest: the clock's next second, or the 10 ms pace where
// its seconds come faster or cannot be foreseen; none where the cycle goes on at once, in the first poll
// of a new second. Notes the second in `pacing`.
std::optional<std::chrono::steady_clock::time_point> rest_deadline(PollPacing& pacing, const ClockTick& tick,
                                                                   std::chrono::steady_clock::time_point now);

// The program thread at rest in its key poll, as the frame thread sees it: a frame read while it rests
// shows the surface as whole statements left it.
struct ProgramRest {
  std::atomic<std::uint32_t> resting{0};
  std::atomic<std::uint64_t> rests{0};          // how many rests have begun
  std::atomic<std::int64_t> awake_since_ns{0};  // the steady clock when it last woke, or started
  // Held by the frame thread while it reads the surface during a rest: a program that wakes meanwhile
  // waits for the read to end before it draws.
  std::mutex reading;
};

// The oldest key as text: empty when none is waiting (or while an error is pending, when nothing is
// taken); one byte for a character; 0 and the code for an extended key. Yields the processor first,
// or sleeps out `pacing`'s period: the board's only pause. Program thread.
//
// Resting until a change (power saving), a poll with nothing waiting sleeps until the first of: a call
// of flags.program_wake (a key put in the buffer, a flag for the program, a change of the keys held),
// or the next second of the board's clock, at most every 10 ms where its seconds come faster. The first poll in a new
// second does not rest, so that the cycle that saw the second begin runs to its end first. A rest wakes the frame
// thread (flags.frame_wake).
TextValue poll_key(KeyBuffer& buffer, HostFlags& flags, PollPacing& pacing, ProgramRest& rest);
TextValue poll_key(KeyBuffer& buffer, HostFlags& flags);  // unpaced
