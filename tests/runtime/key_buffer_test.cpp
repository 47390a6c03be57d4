// The key buffer between its one writer and its one reader, each on a thread of its own.

#include "runtime/key_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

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

// With power saving each poll comes a period after the one before, and still takes the key waiting.
TEST(PollPacing, APacedPollComesAtMostOnceAPeriodAndTakesTheKeyWaiting) {
  KeyBuffer buffer;
  HostFlags flags;
  PollPacing pacing{power_save_poll_period};
  const auto start = std::chrono::steady_clock::now();
  for (int poll = 0; poll < 20; ++poll) EXPECT_TRUE(poll_key(buffer, flags, pacing).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 19 * power_save_poll_period) << "the first poll does not wait";
  ASSERT_TRUE(put_key(buffer, KeyEntry{'!', 0}));
  EXPECT_EQ(poll_key(buffer, flags, pacing).bytes, "!");
}

}  // namespace
