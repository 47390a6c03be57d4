#pragma once
// Key codes: what one key event is to the program, and the modifiers a key is read with.

#include <cstdint>

// One key event: 1 to 255 a character; 0 the character 0; 256 to 65535 an extended key, its BIOS code
// times 256; above that the keys that never make an entry.
using KeyCode = std::int32_t;

inline constexpr KeyCode key_enter = 13;
inline constexpr KeyCode key_f1 = 0x3B00;
inline constexpr KeyCode key_f4 = 0x3E00;
inline constexpr KeyCode key_f11 = 0x8500;
inline constexpr KeyCode key_f12 = 0x8600;
inline constexpr KeyCode key_home = 0x4700;
inline constexpr KeyCode key_arrow_up = 0x4800;
inline constexpr KeyCode key_page_up = 0x4900;
inline constexpr KeyCode key_arrow_left = 0x4B00;
inline constexpr KeyCode key_arrow_right = 0x4D00;
inline constexpr KeyCode key_end = 0x4F00;
inline constexpr KeyCode key_arrow_down = 0x5000;
inline constexpr KeyCode key_page_down = 0x5100;
inline constexpr KeyCode key_insert = 0x5200;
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

// Which modifiers are held, either key of each pair: the key table's column follows from them.
struct HeldModifiers {
  bool shift = false, ctrl = false, alt = false;
};
