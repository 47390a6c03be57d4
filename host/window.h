#pragma once
// The program's one window: freeglut for the window and its event loop, OpenGL to show the newest frame.

struct Host;

// Window set-up on the calling (window) thread: opens the window titled "Untitled" at 640 x 400 and
// runs the toolkit's event loop. Does not return.
[[noreturn]] void run_window(Host& host, int argc, char** argv);
