#pragma once
// The keyboard as the X display knows it, beside the toolkit: the keys held and the locks' states,
// and the key events the toolkit does not report (Pause, Break, Shift+Tab, Scroll Lock), read on a
// display connection of the keyboard's own. X11 stays in here.

#include "host/keyboard.h"

// At start-up, after start_display_services and before the toolkit opens its display. Without a
// display every key reads as up and nothing is delivered.
void open_keyboard_connection();

StartKeys read_start_keys();
LockStates read_lock_states();  // any thread

// Once the program window exists (adopt_program_window): watch its key and focus events.
void watch_window_keys();

// On the toolkit's thread: passes on, in the order they came, the presses and releases the toolkit
// does not report, each after the modifiers as the event found them.
void deliver_watched_keys(void (*on_key)(KeyCode code, bool press), void (*on_modifiers)(const ModifierState& state));
