#include "host/keyboard.h"

#include "host/presentation.h"

namespace {

// What every press does before anything else: Pause, or Num Lock switched on with Ctrl held, holds
// the program; otherwise a press while it is held ends the hold and does nothing else. True when the
// press was taken for one of these.
bool pause_or_resume(HostFlags& flags, KeyCode code, HeldModifiers held) {
  if (code == key_pause || (code == key_num_lock && held.ctrl)) {
    flags.paused.fetch_or(1);
    signal_event(flags);
    return true;
  }
  // Taken and cleared in one step: the window thread's keys and the frame thread's locks both end a
  // pause, and either may begin one meanwhile. A pause begun after the hold was taken stays.
  if ((flags.paused.fetch_and(static_cast<std::uint8_t>(~1u)) & 1) != 0) {
    wake(flags.program_wake);
    return true;
  }
  return false;
}

constexpr KeyCode held_as(KeyCode code) { return code == 0 ? held_character_zero : code; }

}  // namespace

void key_down(KeyTargets host, KeyCode code) {
  Runtime& runtime = host.runtime;
  HostFlags& flags = runtime.flags;
  hold_key(runtime.held_keys, held_as(code));
  if (code == key_break) {
    request_exit(flags);
    return;
  }
  const HeldModifiers held = held_modifiers(runtime.held_keys);
  if (code == key_f4 && held.alt) {
    request_exit(flags);
    return;
  }
  if (pause_or_resume(flags, code, held)) return;
  if (code == key_enter && held.alt) {
    cycle_fullscreen(host.presentation, host.cache);
    wake(flags.frame_wake);  // for the frame it asks for
    return;
  }
  if (const auto entry = key_entry(code, held); entry && put_key(runtime.keys, *entry))  // a full buffer loses it
    wake(flags.program_wake);
}

void key_up(KeyTargets host, KeyCode code) { release_key(host.runtime.held_keys, held_as(code)); }

void key_event(KeyTargets host, KeyCode code, bool press) {
  if (press)
    key_down(host, code);
  else
    key_up(host, code);
}

void on_char_key(KeyTargets host, unsigned char character, int modifiers, bool press) {
  int c = character;
  if ((modifiers & modifier_ctrl) != 0) {
    if (c == 10)
      c = 13;
    else if (c >= 1 && c <= 26)
      c += (modifiers & modifier_shift) != 0 ? 64 : 96;
  }
  key_event(host, c == 127 ? key_delete : c, press);
}

namespace {

struct SpecialKey {
  int toolkit_key;
  KeyCode code;
};
// F1 to F10 follow from their numbers; these are the others.
constexpr SpecialKey special_keys[] = {
    {toolkit_key::f11, key_f11},
    {toolkit_key::f12, key_f12},
    {toolkit_key::left, key_arrow_left},
    {toolkit_key::up, key_arrow_up},
    {toolkit_key::right, key_arrow_right},
    {toolkit_key::down, key_arrow_down},
    {toolkit_key::page_up, key_page_up},
    {toolkit_key::page_down, key_page_down},
    {toolkit_key::home, key_home},
    {toolkit_key::end, key_end},
    {toolkit_key::insert, key_insert},
    {toolkit_key::left_shift, key_left_shift},
    {toolkit_key::right_shift, key_right_shift},
    {toolkit_key::left_ctrl, key_left_ctrl},
    {toolkit_key::right_ctrl, key_right_ctrl},
    {toolkit_key::left_alt, key_left_alt},
    {toolkit_key::right_alt, key_right_alt},
};

KeyCode special_key_code(int key) {
  if (key >= toolkit_key::f1 && key <= toolkit_key::f10) return key_f1 + (key - toolkit_key::f1) * 256;
  for (const SpecialKey& special : special_keys)
    if (special.toolkit_key == key) return special.code;
  return -1;
}

// A lock switched on or off, as sync_lock_keys finds it.
void follow_lock(HeldKeys& held, HostFlags& flags, KeyCode code, bool on) {
  if (on == is_key_held(held, code)) return;
  if (!on) {
    release_key(held, code);
    return;
  }
  hold_key(held, code);
  pause_or_resume(flags, code, held_modifiers(held));
}

}  // namespace

void on_special_key(KeyTargets host, int key, bool press) {
  const KeyCode code = special_key_code(key);
  if (code >= 0) key_event(host, code, press);
}

void capture_start_keys(KeyTargets host, const StartKeys& keys) {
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

void sync_lock_keys(HeldKeys& held, HostFlags& flags, const LockStates& locks) {
  if (locks.scroll_lock_on != is_key_held(held, held_scroll_lock_on)) {
    if (locks.scroll_lock_on)
      hold_key(held, held_scroll_lock_on);
    else
      release_key(held, held_scroll_lock_on);
  }
  follow_lock(held, flags, key_caps_lock, locks.caps_lock_on);
  follow_lock(held, flags, key_num_lock, locks.num_lock_on);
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

void match_modifier_state(HeldKeys& held, const ModifierState& state) {
  if (state.shift_known) match_pair(held, state.shift, key_left_shift, key_right_shift);
  match_pair(held, state.ctrl, key_left_ctrl, key_right_ctrl);
  match_pair(held, state.alt, key_left_alt, key_right_alt);
}

ModifierState toolkit_modifier_state(const HeldKeys& held, int modifiers, bool caps_lock_on) {
  ModifierState state;
  state.shift = (modifiers & modifier_shift) != 0;
  state.ctrl = (modifiers & modifier_ctrl) != 0;
  state.alt = (modifiers & modifier_alt) != 0;
  // The keys held learn of Caps Lock only at the next lock pass: the display's own state counts too.
  state.shift_known = !state.shift || !(caps_lock_on || is_key_held(held, key_caps_lock));
  return state;
}
