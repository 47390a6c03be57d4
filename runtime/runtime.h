#pragma once
// What the program thread works on: the host flags, the keys, and the screen. Created once at
// start-up and kept until the process ends.

#include "core/host_flags.h"
#include "runtime/held_keys.h"
#include "runtime/key_buffer.h"
#include "screen/surface.h"

struct Runtime {
  HostFlags flags;
  KeyBuffer keys;      // added to by the window thread, taken from by the program thread
  HeldKeys held_keys;  // changed by the window and frame threads
  Screen screen{flags};
  PollPacing pacing;  // the program thread's own
  ProgramRest rest;   // the program thread's rests, as the frame thread waits for them
};

// The program run on the program thread. It never needs to return; if it does, the program ends.
using ProgramMain = void (*)(Runtime& runtime);

// The program thread's key: the oldest one waiting, as text.
inline TextValue poll_key(Runtime& runtime) {
  return poll_key(runtime.keys, runtime.flags, runtime.pacing, runtime.rest);
}
