#pragma once
// Key events into key codes, and key codes into the host's own actions or key buffer entries: the
// toolkit's key callbacks, the keys held at start-up, and the lock keys' changes.
//
// Threads: every entry point that takes the key targets runs on the window thread, which alone may add
// to the key buffer and step the full-screen cycle. The frame thread's lock changes come through
// sync_lock_keys, which is given only the keys held and the flags.

#include "core/host_flags.h"
#include "host/frames.h"
#include "host/platform.h"
#include "host/presentation.h"
#include "runtime/held_keys.h"
#include "runtime/key_codes.h"
#include "runtime/runtime.h"

// What the keys reach: the program's runtime (its flags, keys held and key buffer), and the full-screen
// cycle with the frame cache it asks a new frame of.
struct KeyTargets {
  Runtime& runtime;
  Presentation& presentation;
  FrameCache& cache;
};

// The toolkit's modifier bits as the character callback is given them.
inline constexpr int modifier_shift = 1;
inline constexpr int modifier_ctrl = 2;
inline constexpr int modifier_alt = 4;

// The toolkit's numbers of its special keys, as the special-key callback is given them.
namespace toolkit_key {
inline constexpr int f1 = 1;  // F1 to F10 are 1 to 10
inline constexpr int f10 = 10;
inline constexpr int f11 = 11;
inline constexpr int f12 = 12;
inline constexpr int left = 100;
inline constexpr int up = 101;
inline constexpr int right = 102;
inline constexpr int down = 103;
inline constexpr int page_up = 104;
inline constexpr int page_down = 105;
inline constexpr int home = 106;
inline constexpr int end = 107;
inline constexpr int insert = 108;
inline constexpr int left_shift = 112;
inline constexpr int right_shift = 113;
inline constexpr int left_ctrl = 114;
inline constexpr int right_ctrl = 115;
inline constexpr int left_alt = 116;
inline constexpr int right_alt = 117;
}  // namespace toolkit_key

// Window thread. A press: Break and Alt+F4 end the program, Pause (or Num Lock switched on with Ctrl
// held) holds it, the next key ends the hold and does nothing else, Alt+Enter steps through the
// full-screen modes, and every other key makes its key buffer entry, or none.
void key_down(KeyTargets host, KeyCode code);

// Window thread. A release: the key is no longer held.
void key_up(KeyTargets host, KeyCode code);
// Window thread. key_down for a press, key_up for a release.
void key_event(KeyTargets host, KeyCode code, bool press);

// Window thread. The character callback: the character with Shift and the layout applied, and the
// toolkit's modifiers. A letter typed with Ctrl arrives as its control code and is turned back into
// the letter here.
void on_char_key(KeyTargets host, unsigned char character, int modifiers, bool press);
// Window thread. The special-key callback: function keys, the cursor block and the six modifier keys
// by the toolkit's numbers; other numbers are ignored.
void on_special_key(KeyTargets host, int key, bool press);

// Window thread, at start-up: the keys already held, in the order Scroll Lock on, Scroll Lock down,
// left and right Shift, Ctrl and Alt, Caps Lock on, Num Lock on.
void capture_start_keys(KeyTargets host, const StartKeys& keys);

// Frame thread, every second frame pass: each lock whose state differs from the keys held changes
// them. A lock is held while it is on, not while its key is down. Caps Lock or Num Lock switched on
// acts as their key's press: Num Lock with Ctrl held begins a pause, and otherwise either one switched
// on while paused ends the pause. No lock makes a key buffer entry or steps the full-screen cycle.
void sync_lock_keys(HeldKeys& held, HostFlags& flags, const LockStates& locks);

// Window thread. The modifiers as a key event found them. A modifier pressed or released while
// another window had the focus never reported its change here, so before an event is passed on, the
// keys held are brought in line with it: a modifier the event does not have is let go, and one it has
// but nobody holds is taken as the left key. Only the keys held change; nothing else happens, as no
// key was pressed.
void match_modifier_state(HeldKeys& held, const ModifierState& state);

// The toolkit's modifier bits as a state. Its Shift bit also stands for Caps Lock, so Shift is in doubt
// while Caps Lock is on, as the display says now (`caps_lock_on`) or as the keys held last knew it.
ModifierState toolkit_modifier_state(const HeldKeys& held, int modifiers, bool caps_lock_on);
