#pragma once
// What the program thread works on: the host flags and the screen. Created once at start-up and kept
// until the process ends.

#include "host/host_flags.h"
#include "screen/surface.h"

struct Runtime {
  HostFlags flags;
  Screen screen{flags};
};

// The program run on the program thread. It never needs to return; if it does, the program ends.
using ProgramMain = void (*)(Runtime& runtime);
