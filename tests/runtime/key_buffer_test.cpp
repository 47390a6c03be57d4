// The key buffer between its one writer and its one reader, each on a thread of its own.

#include "runtime/key_buffer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen/clock_text.h"

namespace {

// The writer numbers its entries and notes those the full buffer lost; the reader keeps what it took.
// Afterwards the entries taken must be exactly the ones not lost, in order: nothing lost while there
// was room, nothing taken twice, nothing out of order. The reader dawdles now and then so that the
// buffer fills, and after each loss the writer waits for the reader to take one, so that both sides
// keep running into each other whatever the machine's load. A reader that fails stops, and so does
// the writer then, rather than wait for ever for a key to be taken.
TEST(KeyBuffer, OneWriterAndOneReaderLoseOnlyWhatAFullBufferLoses) {
  constexpr int entries = 200000;
  HostFlags flags;
  KeyBuffer buffer;
  std::vector<int> lost, taken;
  std::atomic<int> taken_count{0};
  std::atomic<bool> writing{true};
  std::atomic<bool> reading{true};

  // Every entry is 0 and a second byte from 1 to 255, so poll_key gives both bytes.
  auto second_byte = [](int number) { return static_cast<std::uint8_t>(number % 255 + 1); };
  std::thread writer([&] {
    for (int number = 0; number < entries; ++number) {
      const int taken_before = taken_count.load();
      if (put_key(buffer, KeyEntry{0, second_byte(number)})) continue;
      // Full, so the reader has not taken one since taken_before was read, and it will.
      lost.push_back(number);
      while (taken_count.load() == taken_before && reading.load()) std::this_thread::yield();
      if (!reading.load()) break;
    }
    writing.store(false);
  });
  // Takes keys until the writer has finished and none is left, or until a key is not what was written.
  auto take_keys = [&] {
    for (;;) {
      const bool last_look = !writing.load();
      const TextValue key = poll_key(buffer, flags);
      if (key.empty()) {
        if (last_look) return;
        continue;
      }
      ASSERT_EQ(key.length(), 2);
      ASSERT_EQ(key.byte(0), 0);
      taken.push_back(key.byte(1));
      if (taken_count.fetch_add(1) % 5000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  std::thread reader([&] {
    take_keys();
    reading.store(false);
  });
  writer.join();
  reader.join();
  if (::testing::Test::HasFatalFailure()) return;  // the reader met a key that was never written

  std::vector<int> expected;
  for (int number = 0, next_lost = 0; number < entries; ++number) {
    if (next_lost < static_cast<int>(lost.size()) && lost[next_lost] == number) {
      ++next_lost;
      continue;
    }
    expected.push_back(second_byte(number));
  }
  EXPECT_EQ(taken, expected);
  EXPECT_GT(lost.size(), 0u) << "the buffer never filled: the test did not reach the full-buffer rule";
  EXPECT_GT(taken.size(), 15u);
}

TEST(KeyBuffer, HoldsFifteenEntriesAndWrapsAroundFromOffset60To30) {
  HostFlags flags;
  KeyBuffer buffer;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(put_key(buffer, KeyEntry{static_cast<std::uint8_t>('a' + i), 0}));
    EXPECT_FALSE(put_key(buffer, KeyEntry{'z', 0}));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(poll_key(buffer, flags).bytes, std::string(1, static_cast<char>('a' + i)));
    EXPECT_TRUE(poll_key(buffer, flags).empty());
  }
  // 45 entries went through the 16 slots: head and tail both stand at 30 + 2 * (45 % 16).
  EXPECT_EQ(buffer.head.load(), 30 + 2 * (45 % 16));
  EXPECT_EQ(buffer.tail.load(), buffer.head.load());
}

// Where the wake-ups cannot be had, saving power paces each poll a period after the one before, and
// it still takes the key waiting.
TEST(PollPacing, APacedPollComesAtMostOnceAPeriodAndTakesTheKeyWaiting) {
  KeyBuffer buffer;
  HostFlags flags;
  PollPacing pacing{power_save_poll_period};
  ProgramRest rest;
  const auto start = std::chrono::steady_clock::now();
  for (int poll = 0; poll < 20; ++poll) EXPECT_TRUE(poll_key(buffer, flags, pacing, rest).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19 * std::chrono::milliseconds(10))
      << "the first poll does not wait";
  ASSERT_TRUE(put_key(buffer, KeyEntry{'!', 0}));
  EXPECT_EQ(poll_key(buffer, flags, pacing, rest).bytes, "!");
}

// A rest ends at the clock's turn: where the second began 300 ms ago, 700 ms on, not a whole second
// after it began. The first poll of a new second does not rest; where the seconds cannot be foreseen
// or come faster than the pace, a rest lasts until a pace after the poll before.
TEST(RestDeadline, ARestEndsAtTheClocksNextSecondOrAtThePace) {
  using namespace std::chrono_literals;
  const auto now = std::chrono::steady_clock::time_point(100s);
  const struct {
    const char* what;
    std::int64_t second_at_last_poll;
    ClockTick tick;
    std::optional<std::chrono::steady_clock::time_point> deadline;
  } cases[] = {
      {"within a second", 7, {7, 700ms, 1s}, now + 700ms},
      {"a second of 4 s", 7, {7, 3s, 4s}, now + 3s},
      {"the first poll of a new second", 6, {7, 700ms, 1s}, std::nullopt},
      {"a clock that cannot be foreseen", 7, {7, std::nullopt, 1s}, now + 4ms},
      {"seconds faster than the pace", 7, {7, 100us, 280us}, now + 4ms},
  };
  for (const auto& c : cases) {
    PollPacing pacing;
    pacing.second_at_last_poll = c.second_at_last_poll;
    pacing.last_poll = now - 6ms;
    EXPECT_EQ(rest_deadline(pacing, c.tick, now), c.deadline) << c.what;
    EXPECT_EQ(pacing.second_at_last_poll, c.tick.second) << c.what;
  }
}

// Resting until a change, on a rehearsal clock of the given speed: the program thread's polls on a
// thread of their own, as the board makes them, with the wake-ups the host opens.
class RestingPolls : public ::testing::Test {
 protected:
  void start_clock(Extended speed) { use_rehearsal_clock(975'276'000, speed, 253'402'300'799); }
  void SetUp() override {
    ASSERT_TRUE(open_wakeup(flags.program_wake));
    ASSERT_TRUE(open_wakeup(flags.frame_wake));
    pacing.until_change = true;
  }
  void TearDown() override {
    set_wall_clock(nullptr);
    close(flags.program_wake.descriptor);
    close(flags.frame_wake.descriptor);
  }
  TextValue poll() { return poll_key(buffer, flags, pacing, rest); }
  // Waits until the poll on another thread rests.
  bool rest_begun(std::uint64_t rests_before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rest.rests.load() == rests_before || rest.resting.load() == 0)
      if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
  }

  HostFlags flags;
  KeyBuffer buffer;
  PollPacing pacing;
  ProgramRest rest;
};

// At 4 seconds a second, each rest ends in a new second of the clock, and a cycle runs in each second
// after the one that saw it begin: about two polls a second, where an unpaced poll runs thousands.
// Each rest wakes the frame thread. A second of 250 ms is far longer than a busy machine keeps the
// thread from running, which would have it miss a second.
TEST_F(RestingPolls, ARestEndsAtTheClocksNextSecondAndTheCycleAfterItRunsWithoutOne) {
  start_clock(4);
  poll();  // the first poll of all is in a new second
  std::int64_t polls = 0, rests = 0;
  const std::int64_t first_second = read_clock_tick().second;
  while (read_clock_tick().second < first_second + 10) {
    const std::int64_t entry = read_clock_tick().second;
    const std::uint64_t rests_before = rest.rests.load();
    take_wake_ups(flags.frame_wake);
    EXPECT_TRUE(poll().empty());
    ++polls;
    if (rest.rests.load() == rests_before) continue;
    ++rests;
    EXPECT_NE(read_clock_tick().second, entry) << "a rest ended within the second it began in";
    EXPECT_EQ(rest.resting.load(), 0u);
    pollfd woken{flags.frame_wake.descriptor, POLLIN, 0};
    EXPECT_EQ(::poll(&woken, 1, 0), 1) << "the rest did not wake the frame thread";
  }
  // Ten seconds: a rest and a poll without one in each, give or take the ones a busy machine splits.
  EXPECT_GE(rests, 5);
  EXPECT_LE(polls, 2 * 10 + 4);
}

// Where the clock's seconds come faster than 10 ms (--speed 3600: one in 0.28 ms), a poll rests out the
// 10 ms pace instead: a hundred cycles a second at most, not one for each of its seconds.
TEST_F(RestingPolls, WhereTheSecondsComeFasterAPollComesAtMostEveryTenMilliseconds) {
  start_clock(3600);
  const auto start = std::chrono::steady_clock::now();
  for (int poll_number = 0; poll_number < 21; ++poll_number) EXPECT_TRUE(poll().empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20 * std::chrono::milliseconds(10));
  EXPECT_GE(rest.rests.load(), 20u) << "the polls did not rest";
}

// A rest on a clock whose next second is far off ends at once for a key, a pause, or the run's end;
// the first poll in a new second never rests.
TEST_F(RestingPolls, AKeyOrAFlagEndsARestAtOnce) {
  start_clock(Extended(0.001L));
  const auto wake_with = [this](const char* what) {
    if (std::string(what) == "key") {
      ASSERT_TRUE(put_key(buffer, KeyEntry{'a', 0}));
      wake(flags.program_wake);
    } else {
      signal_event(flags);
    }
  };
  EXPECT_TRUE(poll().empty());
  EXPECT_EQ(rest.rests.load(), 0u) << "the first poll in the clock's first second rested";
  for (const char* what : {"key", "pause"}) {
    SCOPED_TRACE(what);
    flags.event_pending.store(0);
    const std::uint64_t rests_before = rest.rests.load();
    std::thread waker([&] {
      if (rest_begun(rests_before)) wake_with(what);
    });
    const auto start = std::chrono::steady_clock::now();
    const TextValue key = poll();
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(key.bytes, std::string(what) == "key" ? "a" : "");
  }
  EXPECT_EQ(rest.rests.load(), 2u);
}

}  // namespace
