/*
 * Each change edits the list under its lock and, only if the list really changed, sends a wake-up
 * once the lock is free.
 */
#include "runtime/held_keys.h"

#include <algorithm>

bool is_key_held(const HeldKeys& held, KeyCode code) {
  const std::scoped_lock guard(held.lock);
  return std::find(held.codes.begin(), held.codes.end(), code) != held.codes.end();
}

namespace {

void tell_of_change(const HeldKeys& held) {
  if (held.on_change != nullptr) wake(*held.on_change);
}

}  // namespace

void hold_key(HeldKeys& held, KeyCode code) {
  {
    const std::scoped_lock guard(held.lock);
    // A repeated press of a held key ends here, without a second entry or a wake-up.
    if (std::find(held.codes.begin(), held.codes.end(), code) != held.codes.end()) return;
    held.codes.push_back(code);
  }
  tell_of_change(held);
}

void release_key(HeldKeys& held, KeyCode code) {
  {
    const std::scoped_lock guard(held.lock);
    const auto found = std::find(held.codes.begin(), held.codes.end(), code);
    if (found == held.codes.end()) return;
    // One erase is enough, since hold_key never adds a code twice.
    held.codes.erase(found);
  }
  tell_of_change(held);
}

std::vector<KeyCode> held_key_list(const HeldKeys& held) {
  const std::scoped_lock guard(held.lock);
  // The copy is made before the guard unlocks, so the caller can read it without the lock.
  return held.codes;
}

HeldModifiers held_modifiers(const HeldKeys& held) {
  const std::scoped_lock guard(held.lock);
  HeldModifiers modifiers;
  for (const KeyCode code : held.codes) {
    // With both Shift keys held, releasing one leaves the other's code, so shift stays true.
    modifiers.shift |= code == key_left_shift || code == key_right_shift;
    modifiers.ctrl |= code == key_left_ctrl || code == key_right_ctrl;
    modifiers.alt |= code == key_left_alt || code == key_right_alt;
  }
  return modifiers;
}
