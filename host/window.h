#pragma once
// The program's one window: the window thread's entry point.

#include <optional>

#include "host/screen_layout.h"

struct Host;

// Window thread, the last step of start-up. Never returns: opens the window titled "Untitled" at
// 640 x 400 times its scale (the largest up to it that fits the screen, said on stderr when smaller
// than asked) and runs the window's event loop, which presents the frames, passes the keys on and
// follows the display's changes. Ends the process with status 1 when the display cannot give the
// window's mode.
[[noreturn]] void run_window(Host& host, int argc, char** argv);

// Any time on the window thread. A few round trips to the display. The screen as the board uses it:
// RandR's monitors cut to the screen (cut_to_screen). None when the display cannot be opened.
std::optional<ScreenLayout> screen_layout_now();
