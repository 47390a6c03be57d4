#pragma once
// Keys on their way from the window thread, which adds them, to the program thread, which takes them:
// the key codes, the list of keys held, the key table that turns a key into a buffer entry, and the
// key buffer in the layout of the PC BIOS keyboard buffer.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/host_flags.h"
#include "screen/text_value.h"

// One key event: 1 to 255 a character; 0 the character 0; 256 to 65535 an extended key, its BIOS code
// times 256; above that the keys that never make an entry.
using KeyCode = std::int32_t;

inline constexpr KeyCode key_f1 = 0x3B00;
inline constexpr KeyCode key_f4 = 0x3E00;
inline constexpr KeyCode key_delete = 0x5300;
inline constexpr KeyCode key_pause = 100019;
inline constexpr KeyCode key_num_lock = 100300;
inline constexpr KeyCode key_caps_lock = 100301;
inline constexpr KeyCode key_scroll_lock = 100302;
inline constexpr KeyCode key_right_shift = 100303;
inline constexpr KeyCode key_left_shift = 100304;
inline constexpr KeyCode key_right_ctrl = 100305;
inline constexpr KeyCode key_left_ctrl = 100306;
inline constexpr KeyCode key_right_alt = 100307;
inline constexpr KeyCode key_left_alt = 100308;
inline constexpr KeyCode key_break = 100318;
inline constexpr KeyCode held_scroll_lock_on = 200011;  // in HeldKeys only: Scroll Lock is on
inline constexpr KeyCode held_character_zero = 200013;  // the character 0 as HeldKeys keeps it

// The keys held, in the order they were added and without repeats. Caps Lock and Num Lock are in it
// while their lock is on. Changed by the window and frame threads, so every change and look-up locks.
struct HeldKeys {
  mutable std::mutex lock;
  std::vector<KeyCode> codes;
};

bool is_key_held(const HeldKeys& held, KeyCode code);
void hold_key(HeldKeys& held, KeyCode code);     // appends the code unless it is there
void release_key(HeldKeys& held, KeyCode code);  // removes it; the others keep their order
std::vector<KeyCode> held_key_list(const HeldKeys& held);

struct HeldModifiers {
  bool shift = false, ctrl = false, alt = false;  // either key of the pair
};
HeldModifiers held_modifiers(const HeldKeys& held);

// A row of the key table: the scan code and what the key gives with no modifier, Shift, Ctrl and Alt.
// In the four columns 0 gives nothing, 1 to 255 a character, 256 and above an extended key whose
// code is the value divided by 256.
struct KeyTableRow {
  std::uint8_t scan_code = 0;
  std::uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};
// Rows 0 to 255 belong to the characters, row 256 + e to the extended key with the code e.
using KeyTable = std::array<KeyTableRow, 536>;
extern const KeyTable key_table;

// A key buffer entry: the character, or 0 for an extended key; then the scan code, or the extended
// key's code.
struct KeyEntry {
  std::uint8_t first = 0, second = 0;
  bool operator==(const KeyEntry&) const = default;
};

// The entry a key makes with the modifiers held, or none (modifier and lock keys, Pause, Break, and a
// key whose column holds 0, such as "!" with Ctrl).
std::optional<KeyEntry> key_entry(KeyCode code, HeldModifiers held);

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

// Adds the entry; when the buffer is full the entry is lost and the result is false.
bool put_key(KeyBuffer& buffer, KeyEntry entry);

// The oldest key as text: empty when none is waiting (or while an error is pending, when nothing is
// taken); one byte for a character; 0 and the code for an extended key. Yields the processor first:
// the board's only pause.
TextValue poll_key(KeyBuffer& buffer, HostFlags& flags);
