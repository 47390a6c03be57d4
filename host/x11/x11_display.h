#pragma once
// What the program needs of the X display beyond the window toolkit: modal message boxes, the program
// window's decoration hints, and a clean end when the display connection is lost. X11 stays in here.

#include <string_view>

#include "host/message_box.h"

// Call once, before any other use of Xlib, on the thread that starts the program.
void start_display_services();

// Records the window of the current GL context as the program's window, which from now on owns the
// owned message boxes, and asks the window manager for a title bar with close and minimize buttons
// but no sizing border or maximize button. Call on the toolkit's thread just after it made the window.
void adopt_program_window();

// A modal box on a display connection of its own, run on the calling thread until it is answered:
// the title, the text's lines, and Yes and No or OK, by mouse or keyboard (Y, N, Enter for the focused
// button, Escape for No). It is kept above other windows and, when owned, stays with the program window.
BoxAnswer show_display_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner);

// The property of a box's window that carries its text, for assistive tools and tests.
inline constexpr const char* message_text_property = "MESSAGE_BOX_TEXT";
