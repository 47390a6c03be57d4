#pragma once
// The keyboard's part in start-up and in the frame passes.

struct Host;

// Start-up step 2: takes the keys already held when the program starts.
inline void capture_start_keys(Host&) {}

// Every second frame pass: passes changes of the lock keys on as key presses.
inline void sync_lock_keys(Host&) {}
