#pragma once
// Key events into key codes, and key codes into the host's own actions or key buffer entries: the
// toolkit's key callbacks, the keys held at start-up, and the lock keys' changes.

#include "host/keys.h"

struct Host;

// The toolkit's modifier bits as the character callback is given them.
inline constexpr int modifier_shift = 1;
inline constexpr int modifier_ctrl = 2;
inline constexpr int modifier_alt = 4;

// A press: Break and Alt+F4 end the program, Pause (or Num Lock switched on with Ctrl held) holds it,
// the next key ends the hold and does nothing else, Alt+Enter steps through the full-screen modes,
// and every other key makes its key buffer entry, or none. Window thread; on the frame thread for the
// lock keys only, which never make an entry.
void key_down(Host& host, KeyCode code);
void key_up(Host& host, KeyCode code);

// The character callback: the character with Shift and the layout applied, and the toolkit's modifiers.
// A letter typed with Ctrl arrives as its control code and is turned back into the letter here.
void on_char_key(Host& host, unsigned char character, int modifiers, bool press);
// The special-key callback: function keys, the cursor block and the six modifier keys by the
// toolkit's numbers; other numbers are ignored.
void on_special_key(Host& host, int key, bool press);

struct ModifierKeys {
  bool left_shift = false, right_shift = false;
  bool left_ctrl = false, right_ctrl = false;
  bool left_alt = false, right_alt = false;
};

struct LockStates {
  bool scroll_lock_on = false, caps_lock_on = false, num_lock_on = false;
};

// The keys as the platform reports them when the program starts.
struct StartKeys {
  bool scroll_lock_down = false;
  ModifierKeys modifiers;
  LockStates locks;
};

// Start-up: the keys already held, in the order Scroll Lock on, Scroll Lock down, left and right
// Shift, Ctrl and Alt, Caps Lock on, Num Lock on.
void capture_start_keys(Host& host, const StartKeys& keys);

// Every second frame pass: each lock whose state differs from the keys held is passed on.
void sync_lock_keys(Host& host, const LockStates& locks);

// The modifiers as a key event found them. A modifier pressed or released while another window had
// the focus never reported its change here, so before an event is passed on, the keys held are
// brought in line with it: a modifier the event does not have is let go, and one it has but nobody
// holds is taken as the left key. Only the keys held change; nothing else happens, as no key was
// pressed. shift_known is false where the platform cannot tell Shift from Caps Lock.
struct ModifierState {
  bool shift = false, ctrl = false, alt = false;
  bool shift_known = true;
};
void match_modifier_state(Host& host, const ModifierState& state);

// The toolkit's modifier bits as a state; its Shift bit also stands for Caps Lock.
ModifierState toolkit_modifier_state(const Host& host, int modifiers);
