#pragma once
// The keyboard's places in start-up and in the frame passes. Key handling is not built yet: both do
// nothing for now, and the keyboard fills them in.

struct Host;

// At start-up: will take the keys already held when the program starts.
inline void capture_start_keys(Host&) {}

// On every second frame pass: will pass changes of the lock keys on as key presses.
inline void sync_lock_keys(Host&) {}
