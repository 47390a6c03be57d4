#pragma once
// The keys held, in the order they were added and without repeats. Caps Lock and Num Lock are in it
// while their lock is on. Changed by the window and frame threads, so every change and look-up locks.

#include <mutex>
#include <vector>

#include "core/wakeup.h"
#include "runtime/key_codes.h"

struct HeldKeys {
  mutable std::mutex lock;
  std::vector<KeyCode> codes;
  // Called at each change where the program sleeps until something can change (power saving): the
  // program may look at the keys held. Set before the threads start.
  const Wakeup* on_change = nullptr;
};

bool is_key_held(const HeldKeys& held, KeyCode code);
void hold_key(HeldKeys& held, KeyCode code);     // appends the code unless it is there
void release_key(HeldKeys& held, KeyCode code);  // removes it; the others keep their order
std::vector<KeyCode> held_key_list(const HeldKeys& held);
HeldModifiers held_modifiers(const HeldKeys& held);
