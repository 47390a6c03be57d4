// The keyboard as the X display knows it, beside the toolkit: the keys held and the locks' states,
// and the key events the toolkit does not report (Pause, Break, Shift+Tab, Scroll Lock), read on
// display connections of the keyboard's own.

#include <array>
#include <atomic>
#include <mutex>

#include "host/platform.h"
#include "host/x11/x11_internal.h"

namespace {

// Set once at start-up, before the other threads exist. Xlib serialises the window thread's event
// reads and the frame thread's state requests on it (XInitThreads).
Display* keyboard_display = nullptr;
unsigned int num_lock_mask = 0;
unsigned int scroll_lock_mask = 0;  // 0 when no modifier is bound to Scroll Lock
unsigned int alt_mask = Mod1Mask;

// Where the server keeps no Scroll Lock state, each press of its key toggles this one. Window thread
// writes, frame thread reads.
std::atomic<bool> scroll_lock_toggled{false};

// The locks' states come as events on a connection of their own, so that looking at them costs no
// round trip to the display: the locked modifiers as the last event gave them, brought up to date by
// whichever thread looks next.
Display* lock_display = nullptr;
int xkb_event_type = -1;
std::mutex lock_events_lock;
unsigned int locked_modifiers = 0;  // under lock_events_lock

// Called when a lock's state changes, where the frame thread sleeps until then; none otherwise.
const Wakeup* lock_change_wakeup = nullptr;

void tell_of_lock_change() {
  if (lock_change_wakeup != nullptr) wake(*lock_change_wakeup);
}

// What each X key code's press was passed on as, so that its release is passed on as the same key even
// when the modifiers changed in between; 0 for none. Scroll Lock's key is marked as down with -1.
// Window thread only.
std::array<KeyCode, 256> passed_on_press{};
constexpr KeyCode down_not_passed_on = -1;

bool key_is_down(const char (&keymap)[32], KeySym keysym) {
  const unsigned int code = XKeysymToKeycode(keyboard_display, keysym);
  return code != 0 && (keymap[code / 8] & (1 << (code % 8))) != 0;
}

ModifierKeys modifier_keys(const char (&keymap)[32]) {
  ModifierKeys keys;
  keys.left_shift = key_is_down(keymap, XK_Shift_L);
  keys.right_shift = key_is_down(keymap, XK_Shift_R);
  keys.left_ctrl = key_is_down(keymap, XK_Control_L);
  keys.right_ctrl = key_is_down(keymap, XK_Control_R);
  keys.left_alt = key_is_down(keymap, XK_Alt_L);
  keys.right_alt = key_is_down(keymap, XK_Alt_R);
  return keys;
}

// The key code a press of this key symbol is passed on as; 0 for keys the toolkit reports itself.
KeyCode watched_key(KeySym keysym, unsigned int state) {
  switch (keysym) {
    case XK_Break:
      return key_break;
    case XK_Pause:  // Ctrl+Pause is Break, also where the layout gives it no symbol of its own
      return (state & ControlMask) != 0 ? key_break : key_pause;
    case XK_ISO_Left_Tab:  // Tab with Shift
      return 9;
    default:
      return 0;
  }
}

void on_key_event(const XKeyEvent& event, void (*on_key)(KeyCode, bool), void (*on_modifiers)(const ModifierState&)) {
  if (event.keycode >= passed_on_press.size()) return;
  KeyCode& passed = passed_on_press[event.keycode];
  const ModifierState state{(event.state & ShiftMask) != 0, (event.state & ControlMask) != 0,
                            (event.state & alt_mask) != 0, true};
  if (event.type == KeyRelease) {
    if (passed > 0) {
      on_modifiers(state);
      on_key(passed, false);
    }
    passed = 0;
    return;
  }
  KeySym keysym = NoSymbol;
  char text[8];
  XKeyEvent copy = event;
  XLookupString(&copy, text, sizeof text, &keysym, nullptr);
  if (keysym == XK_Scroll_Lock) {
    // Held down, the key repeats its press: only the first one toggles.
    if (scroll_lock_mask == 0 && passed == 0) {
      scroll_lock_toggled.store(!scroll_lock_toggled.load());
      tell_of_lock_change();
    }
    passed = down_not_passed_on;
    return;
  }
  const KeyCode code = watched_key(keysym, event.state);
  if (code == 0) return;
  passed = code;
  on_modifiers(state);
  on_key(code, true);  // a repeated press repeats the key, as a held key types again
}

// Keys still down when the window loses the focus send their release to another window.
void let_go_of_watched_keys(void (*on_key)(KeyCode, bool)) {
  for (KeyCode& passed : passed_on_press) {
    if (passed > 0) on_key(passed, false);
    passed = 0;
  }
}

// A connection that could not be opened for want of descriptors or memory is the run's failure, said
// as the keyboard's; one the display refused is the toolkit's to report, as it meets the same.
bool opened(Display* display, const char* whose) {
  if (display != nullptr || shortage_of_resources() == nullptr) return true;
  report_connection_failure(whose);
  return false;
}

}  // namespace

bool open_keyboard_connection() {
  keyboard_display = XOpenDisplay(nullptr);
  if (!opened(keyboard_display, "keyboard's")) return false;
  if (keyboard_display == nullptr) return true;
  ignore_protocol_errors(keyboard_display);
  // Without it a held key's repeats arrive as releases and presses, and a release precedes each press.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(keyboard_display, True, &supported);
  num_lock_mask = XkbKeysymToModifiers(keyboard_display, XK_Num_Lock);
  if (const unsigned int alt = XkbKeysymToModifiers(keyboard_display, XK_Alt_L); alt != 0) alt_mask = alt;
  scroll_lock_mask = XkbKeysymToModifiers(keyboard_display, XK_Scroll_Lock);

  lock_display = XOpenDisplay(nullptr);
  if (!opened(lock_display, "lock keys'")) return false;
  if (lock_display == nullptr) return true;
  ignore_protocol_errors(lock_display);
  int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(lock_display, &opcode, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(lock_display);
    lock_display = nullptr;
    return true;
  }
  xkb_event_type = event_base;
  // Selected before the state is read, so that no change falls between the two.
  XkbSelectEventDetails(lock_display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask);
  XkbStateRec state{};
  if (XkbGetState(lock_display, XkbUseCoreKbd, &state) == Success) locked_modifiers = state.locked_mods;
  return true;
}

LockStates read_lock_states() {
  LockStates locks;
  locks.scroll_lock_on = scroll_lock_toggled.load();
  if (lock_display == nullptr) return locks;
  unsigned int locked = 0;
  {
    std::lock_guard guard(lock_events_lock);
    while (XPending(lock_display) > 0) {
      XkbEvent event;
      XNextEvent(lock_display, &event.core);
      if (event.type == xkb_event_type && event.any.xkb_type == XkbStateNotify &&
          locked_modifiers != event.state.locked_mods) {
        locked_modifiers = event.state.locked_mods;
        tell_of_lock_change();  // the thread that acts on it may not be the one that read it
      }
    }
    locked = locked_modifiers;
  }
  locks.caps_lock_on = (locked & LockMask) != 0;
  locks.num_lock_on = num_lock_mask != 0 && (locked & num_lock_mask) != 0;
  if (scroll_lock_mask != 0) locks.scroll_lock_on = (locked & scroll_lock_mask) != 0;
  return locks;
}

StartKeys read_start_keys() {
  StartKeys keys;
  keys.locks = read_lock_states();
  if (keyboard_display == nullptr) return keys;
  char keymap[32] = {};
  XQueryKeymap(keyboard_display, keymap);
  keys.scroll_lock_down = key_is_down(keymap, XK_Scroll_Lock);
  keys.modifiers = modifier_keys(keymap);
  return keys;
}

void watch_window_keys() {
  const Window window = program_window_id();
  if (keyboard_display == nullptr || window == 0) return;
  XSelectInput(keyboard_display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask);
  XFlush(keyboard_display);
}

void deliver_watched_keys(void (*on_key)(KeyCode code, bool press), void (*on_modifiers)(const ModifierState& state)) {
  if (keyboard_display == nullptr) return;
  while (XPending(keyboard_display) > 0) {
    XEvent event;
    XNextEvent(keyboard_display, &event);
    if (event.type == KeyPress || event.type == KeyRelease)
      on_key_event(event.xkey, on_key, on_modifiers);
    else if (event.type == FocusOut && event.xfocus.detail != NotifyInferior)
      let_go_of_watched_keys(on_key);
  }
}

void wake_on_lock_changes(const Wakeup& wakeup) { lock_change_wakeup = &wakeup; }

void wait_for_lock_change(const Wakeup& wakeup, std::chrono::steady_clock::time_point deadline) {
  int lock_descriptor = -1;
  if (lock_display != nullptr) {
    std::lock_guard guard(lock_events_lock);
    if (XEventsQueued(lock_display, QueuedAlready) > 0) return;
    lock_descriptor = ConnectionNumber(lock_display);
  }
  wait_for_descriptors({wakeup.descriptor, lock_descriptor}, deadline);
}

int keyboard_descriptor_to_watch() {
  if (keyboard_display == nullptr) return -1;
  return XEventsQueued(keyboard_display, QueuedAfterFlush) > 0 ? -2 : ConnectionNumber(keyboard_display);
}
