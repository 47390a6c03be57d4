#include "host/keyboard.h"

#include "host/host.h"
#include "host/presentation.h"

void key_down(Host& host, KeyCode code) {
  Runtime& runtime = host.runtime;
  HostFlags& flags = runtime.flags;
  hold_key(runtime.held_keys, code == 0 ? held_character_zero : code);
  if (code == key_break) {
    flags.exit_requested.store(1);
    return;
  }
  const HeldModifiers held = held_modifiers(runtime.held_keys);
  if (code == key_f4 && held.alt) {
    flags.exit_requested.store(1);
    return;
  }
  if (code == key_pause || (code == key_num_lock && held.ctrl)) {
    flags.paused.fetch_or(1);
    flags.event_pending.store(1);
    return;
  }
  if ((flags.paused.load() & 1) != 0) {  // the key that ends a pause does nothing else
    flags.paused.fetch_and(static_cast<std::uint8_t>(~1u));
    return;
  }
  if (code == 13 && held.alt) {
    cycle_fullscreen(host.presentation, host.frames.cache);
    return;
  }
  if (const auto entry = key_entry(code, held)) put_key(runtime.keys, *entry);  // a full buffer loses it
}

void key_up(Host& host, KeyCode code) { release_key(host.runtime.held_keys, code == 0 ? held_character_zero : code); }

void on_char_key(Host& host, unsigned char character, int modifiers, bool press) {
  int c = character;
  if ((modifiers & modifier_ctrl) != 0) {
    if (c == 10)
      c = 13;
    else if (c >= 1 && c <= 26)
      c += (modifiers & modifier_shift) != 0 ? 64 : 96;
  }
  const KeyCode code = c == 127 ? key_delete : c;
  if (press)
    key_down(host, code);
  else
    key_up(host, code);
}

namespace {

struct SpecialKey {
  int toolkit_key;
  KeyCode code;
};
// F1 to F10 are the toolkit's keys 1 to 10; these are the others.
constexpr SpecialKey special_keys[] = {
    {11, 0x8500},   // F11
    {12, 0x8600},   // F12
    {100, 0x4B00},  // Left
    {101, 0x4800},  // Up
    {102, 0x4D00},  // Right
    {103, 0x5000},  // Down
    {104, 0x4900},  // Page Up
    {105, 0x5100},  // Page Down
    {106, 0x4700},  // Home
    {107, 0x4F00},  // End
    {108, 0x5200},  // Insert
    {112, key_left_shift}, {113, key_right_shift}, {114, key_left_ctrl},
    {115, key_right_ctrl}, {116, key_left_alt},    {117, key_right_alt},
};

KeyCode special_key_code(int key) {
  if (key >= 1 && key <= 10) return key_f1 + (key - 1) * 256;
  for (const SpecialKey& special : special_keys)
    if (special.toolkit_key == key) return special.code;
  return -1;
}

void pass_on(Host& host, KeyCode code, bool down) {
  if (down)
    key_down(host, code);
  else
    key_up(host, code);
}

// Passes the key on when its being held differs from the state the platform reports: a lock is held
// while it is on, not while its key is down.
void follow_state(Host& host, KeyCode code, bool on) {
  if (on != is_key_held(host.runtime.held_keys, code)) pass_on(host, code, on);
}

}  // namespace

void on_special_key(Host& host, int key, bool press) {
  const KeyCode code = special_key_code(key);
  if (code >= 0) pass_on(host, code, press);
}

void capture_start_keys(Host& host, const StartKeys& keys) {
  if (keys.locks.scroll_lock_on) hold_key(host.runtime.held_keys, held_scroll_lock_on);
  if (keys.scroll_lock_down) key_down(host, key_scroll_lock);
  const ModifierKeys& modifiers = keys.modifiers;
  if (modifiers.left_shift) key_down(host, key_left_shift);
  if (modifiers.right_shift) key_down(host, key_right_shift);
  if (modifiers.left_ctrl) key_down(host, key_left_ctrl);
  if (modifiers.right_ctrl) key_down(host, key_right_ctrl);
  if (modifiers.left_alt) key_down(host, key_left_alt);
  if (modifiers.right_alt) key_down(host, key_right_alt);
  if (keys.locks.caps_lock_on) key_down(host, key_caps_lock);
  if (keys.locks.num_lock_on) key_down(host, key_num_lock);
}

void sync_lock_keys(Host& host, const LockStates& locks) {
  HeldKeys& held = host.runtime.held_keys;
  if (locks.scroll_lock_on != is_key_held(held, held_scroll_lock_on)) {
    if (locks.scroll_lock_on)
      hold_key(held, held_scroll_lock_on);
    else
      release_key(held, held_scroll_lock_on);
  }
  follow_state(host, key_caps_lock, locks.caps_lock_on);
  follow_state(host, key_num_lock, locks.num_lock_on);
}

namespace {

void match_pair(HeldKeys& held, bool down, KeyCode left, KeyCode right) {
  const bool left_held = is_key_held(held, left), right_held = is_key_held(held, right);
  if (!down) {
    if (left_held) release_key(held, left);
    if (right_held) release_key(held, right);
  } else if (!left_held && !right_held) {
    hold_key(held, left);
  }
}

}  // namespace

void match_modifier_state(Host& host, const ModifierState& state) {
  HeldKeys& held = host.runtime.held_keys;
  if (state.shift_known) match_pair(held, state.shift, key_left_shift, key_right_shift);
  match_pair(held, state.ctrl, key_left_ctrl, key_right_ctrl);
  match_pair(held, state.alt, key_left_alt, key_right_alt);
}

ModifierState toolkit_modifier_state(const Host& host, int modifiers) {
  ModifierState state;
  state.shift = (modifiers & modifier_shift) != 0;
  state.ctrl = (modifiers & modifier_ctrl) != 0;
  state.alt = (modifiers & modifier_alt) != 0;
  state.shift_known = !state.shift || !is_key_held(host.runtime.held_keys, key_caps_lock);
  return state;
}
