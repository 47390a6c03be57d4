// Key events into key buffer entries and the host's own actions, the keys held at start-up, and the
// locks.

#include "host/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the keys reach, and nothing else of the host.
struct KeyWorld {
  // Holds the key buffer, the keys held and the host flags, which the tests read back after the
  // events.
  Runtime runtime;
  Presentation presentation;
  FrameCache cache;
  // Lets a test pass *host wherever KeyTargets is wanted. The KeyTargets made here is a temporary,
  // yet what the key functions change through it must show in these members, so the KeyWorld has
  // to outlive the call.
  operator KeyTargets() { return KeyTargets{runtime, presentation, cache}; }
};

namespace key = toolkit_key;

// One event as the window layer delivers it.
struct KeyEvent {
  enum Kind { down, up, character, special } kind;
  // Read according to kind: a KeyCode for down and up, the character itself for character, a
  // toolkit_key number for special.
  int value;
  int modifiers = 0;  // for character events: the toolkit's modifier bits
};
KeyEvent down(KeyCode code) { return {KeyEvent::down, code}; }
KeyEvent up(KeyCode code) { return {KeyEvent::up, code}; }
KeyEvent typed(int character, int modifiers = 0) { return {KeyEvent::character, character, modifiers}; }
// Takes the toolkit's number, not a KeyCode. The function keys run on from f1, so key::f1 + 3 is
// F4, whose entry is 0 and 62, three above F1's 0 and 59.
KeyEvent special(int key) { return {KeyEvent::special, key}; }

// Down and up events go straight to key_down and key_up, while the other two kinds pass through
// the toolkit handlers first. Only character events carry modifier bits, so a case such as
// Ctrl+Home must press Ctrl as an event of its own beforehand.
void deliver(KeyTargets host, const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::down:
      key_down(host, event.value);
      break;
    case KeyEvent::up:
      key_up(host, event.value);
      break;
    case KeyEvent::character:
      // The cast gives the character as a value from 0 to 255, so 233 arrives as 233 and not as a
      // negative number.
      on_char_key(host, static_cast<unsigned char>(event.value), event.modifiers, true);
      break;
    case KeyEvent::special:
      on_special_key(host, event.value, true);
      break;
  }
}

// Appends byte by byte because many entries begin with a zero: bytes({0, 59}) is two bytes long,
// while a string made from a C literal would end at the zero and be empty.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) text += static_cast<char>(value);
  return text;
}

// Every key the program thread would take, in order.
std::vector<std::string> poll_all(KeyTargets host) {
  std::vector<std::string> keys;
  // An empty value means that no key is waiting. The character 0 comes back as a string of one
  // zero byte, which is not empty, so it does not end the loop early.
  for (TextValue key = poll_key(host.runtime); !key.empty(); key = poll_key(host.runtime)) keys.push_back(key.bytes);
  return keys;
}

// A row that gives only name, events and keys also expects no pause, no exit request and no
// full-screen request, since the defaults below are checked too.
struct KeyCase {
  const char* name;
  std::vector<KeyEvent> events;
  std::vector<std::string> keys;  // what poll_key gives afterwards
  bool paused = false;
  bool exit_requested = false;
  // Empty means that no request may have been made. It also settles whether a forced rebuild of
  // the frame is expected.
  std::optional<FullscreenMode> fullscreen_request{};
};

// Both ends are included: 'a' to 'o' gives fifteen strings of one letter each.
std::vector<std::string> letters(char first, char last) {
  std::vector<std::string> keys;
  for (char c = first; c <= last; ++c) keys.emplace_back(1, c);
  return keys;
}

// The events to match letters(). 'a' to 'p' is sixteen events, set against the fifteen strings 'a'
// to 'o', which shows that a full buffer drops the newest key and keeps the older ones.
std::vector<KeyEvent> typed_letters(char first, char last) {
  std::vector<KeyEvent> events;
  for (char c = first; c <= last; ++c) events.push_back(typed(c));
  return events;
}

TEST(KeyDown, TurnsKeysIntoEntriesAndTheHostsOwnActions) {
  // The toolkit's modifier bits. A row that types a character with a modifier held gives the
  // modifier twice, as a key press before it and as a bit with the character.
  const int shift = modifier_shift, ctrl = modifier_ctrl, alt = modifier_alt;
  const KeyCase cases[] = {
      {"Shift+1 is the one byte !", {special(key::left_shift), typed('!', shift)}, {"!"}},
      {"! with Ctrl held makes no entry", {special(key::left_ctrl), typed('!', ctrl)}, {}},
      {"! with Alt held is 0 and 120", {special(key::right_alt), typed('!', alt)}, {bytes({0, 120})}},
      {"F1", {special(key::f1)}, {bytes({0, 59})}},
      {"Shift+F1", {special(key::right_shift), special(key::f1)}, {bytes({0, 84})}},
      {"F10, F11, F12 and the cursor block",
       {special(key::f10), special(key::f11), special(key::f12), special(key::left), special(key::up),
        special(key::right), special(key::down), special(key::page_up), special(key::page_down), special(key::home),
        special(key::end), special(key::insert)},
       {bytes({0, 68}), bytes({0, 133}), bytes({0, 134}), bytes({0, 75}), bytes({0, 72}), bytes({0, 77}),
        bytes({0, 80}), bytes({0, 73}), bytes({0, 81}), bytes({0, 71}), bytes({0, 79}), bytes({0, 82})}},
      {"Ctrl+Home and Alt+Up",
       {special(key::left_ctrl), special(key::home), KeyEvent{KeyEvent::up, key_left_ctrl}, special(key::left_alt),
        special(key::up)},
       {bytes({0, 119}), bytes({0, 152})}},
      {"Delete arrives as 127", {typed(127)}, {bytes({0, 83})}},
      {"Ctrl+A arrives as 1 and is the one byte 1", {special(key::right_ctrl), typed(1, ctrl)}, {bytes({1})}},
      {"Ctrl+Shift+A is the one byte 1",
       {special(key::left_ctrl), special(key::left_shift), typed(1, ctrl | shift)},
       {bytes({1})}},
      {"Ctrl+Enter arrives as 10 and is 10", {special(key::left_ctrl), typed(10, ctrl)}, {bytes({10})}},
      {"Alt+A is 0 and 30", {special(key::left_alt), typed('a', alt)}, {bytes({0, 30})}},
      {"Shift+Tab is 0 and 15", {special(key::left_shift), down(9)}, {bytes({0, 15})}},
      {"a character without a scan code is itself", {typed(233)}, {bytes({233})}},
      {"the character 0 is the one byte 0", {down(0)}, {bytes({0})}},
      {"a released Shift no longer counts",
       {special(key::left_shift), KeyEvent{KeyEvent::up, key_left_shift}, typed('1')},
       {"1"}},
      {"modifiers and locks alone make nothing",
       {special(key::left_shift), special(key::right_shift), down(key_caps_lock), down(key_num_lock),
        down(key_scroll_lock), special(key::left_ctrl), special(key::right_ctrl), special(key::left_alt),
        special(key::right_alt)},
       {}},
      {"of sixteen keys the sixteenth is lost", typed_letters('a', 'p'), letters('a', 'o')},
      {"Pause holds; the next key resumes and is not queued", {down(key_pause), typed('a'), typed('b')}, {"b"}},
      {"Pause while paused changes nothing", {down(key_pause), down(key_pause)}, {}, true},
      {"a key up does not resume", {down(key_pause), up('a')}, {}, true},
      {"Num Lock switched on with Ctrl held pauses", {special(key::left_ctrl), down(key_num_lock)}, {}, true},
      {"Alt+Enter steps to full screen and makes no entry",
       {special(key::left_alt), typed(13, alt)},
       {},
       false,
       false,
       FullscreenMode::stretched},
      // With Alt already held (the Alt key's own press would end the pause).
      {"Alt+Enter while paused only ends the pause",
       {special(key::left_alt), down(key_pause), typed(13, alt)},
       {},
       false,
       false,
       std::nullopt},
      {"Alt+Enter then a letter: full screen once, and the letter queued",
       {special(key::left_alt), typed(13, alt), KeyEvent{KeyEvent::up, key_left_alt}, typed('a')},
       {"a"},
       false,
       false,
       FullscreenMode::stretched},
      {"Alt+F4 ends the program", {special(key::right_alt), special(key::f1 + 3)}, {}, false, true},
      {"Alt+F4 while paused ends the program",
       {special(key::right_alt), down(key_pause), special(key::f1 + 3)},
       {},
       true,
       true},
      {"F4 alone is 0 and 62", {special(key::f1 + 3)}, {bytes({0, 62})}},
      {"Break ends the program", {down(key_break)}, {}, false, true},
      {"an unknown special key is ignored", {special(109)}, {}},
  };
  for (const KeyCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A new world for each row, so that a pause, a held modifier or a queued key cannot carry over
    // into the next.
    auto host = std::make_unique<KeyWorld>();
    for (const KeyEvent& event : test.events) deliver(*host, event);
    // This empties the buffer, so the flags below are checked as they stand after the program has
    // taken its keys.
    EXPECT_EQ(poll_all(*host), test.keys);
    // Only the lowest bit says that the program is paused, so the other bits are masked off before
    // comparing.
    EXPECT_EQ((host->runtime.flags.paused.load() & 1) != 0, test.paused);
    // Checked one way only: a pause must leave an event pending, but a row without a pause says
    // nothing about that flag.
    if (test.paused) {
      EXPECT_NE(host->runtime.flags.event_pending.load(), 0);
    }
    EXPECT_EQ(host->runtime.flags.exit_requested.load() != 0, test.exit_requested);
    EXPECT_EQ(host->presentation.fullscreen_request, test.fullscreen_request);
    // The request and the rebuild go together. Alt+Enter must set both; Alt+Enter that merely ends
    // a pause must set neither.
    EXPECT_EQ(host->cache.force_rebuild.load() != 0, test.fullscreen_request.has_value());
  }
}

// Five events leave four entries: the second Shift neither adds an entry nor moves the first one
// to the end. The character 0 is kept as held_character_zero.
TEST(KeyDown, KeepsTheKeysHeldInTheOrderTheyCameWithoutRepeats) {
  auto host = std::make_unique<KeyWorld>();
  for (const KeyEvent& event :
       {special(key::left_shift), typed('A'), special(key::left_shift), down(0), special(key::left_alt)})
    deliver(*host, event);
  EXPECT_EQ(held_key_list(host->runtime.held_keys),
            (std::vector<KeyCode>{key_left_shift, 'A', held_character_zero, key_left_alt}));
  key_up(*host, 'A');
  // Releasing 0 must go through the same replacement as pressing it, or held_character_zero would
  // stay in the list for good.
  key_up(*host, 0);
  EXPECT_EQ(held_key_list(host->runtime.held_keys), (std::vector<KeyCode>{key_left_shift, key_left_alt}));
  EXPECT_TRUE(is_key_held(host->runtime.held_keys, key_left_alt));
  EXPECT_FALSE(is_key_held(host->runtime.held_keys, 'A'));
}

TEST(StartKeys, AreTakenInTheirOrderAndCtrlWithNumLockOnPauses) {
  auto host = std::make_unique<KeyWorld>();
  StartKeys keys;
  keys.scroll_lock_down = true;
  keys.modifiers = ModifierKeys{true, true, true, true, true, true};
  // The order is Scroll Lock, Caps Lock, Num Lock, as the single-lock cases of sync_lock_keys
  // below show.
  keys.locks = LockStates{true, true, true};
  capture_start_keys(*host, keys);
  // Scroll Lock can give two entries: held_scroll_lock_on for the lock being on, and
  // key_scroll_lock for its key being down. With every input set, ten entries are expected, the
  // Ctrl keys ahead of Num Lock.
  EXPECT_EQ(held_key_list(host->runtime.held_keys),
            (std::vector<KeyCode>{held_scroll_lock_on, key_scroll_lock, key_left_shift, key_right_shift, key_left_ctrl,
                                  key_right_ctrl, key_left_alt, key_right_alt, key_caps_lock, key_num_lock}));
  EXPECT_NE(host->runtime.flags.paused.load() & 1, 0);

  auto plain = std::make_unique<KeyWorld>();
  capture_start_keys(*plain, StartKeys{});
  EXPECT_TRUE(held_key_list(plain->runtime.held_keys).empty());
  // The whole word is compared here, not just the lowest bit.
  EXPECT_EQ(plain->runtime.flags.paused.load(), 0);
}

// The frame thread's lock changes are given the keys held and the flags alone, so they can make no key
// buffer entry and cannot step the full-screen cycle.
TEST(LockKeys, FollowTheLocksStatesAndNotTheirKeys) {
  HeldKeys held;
  HostFlags flags;
  sync_lock_keys(held, flags, LockStates{true, true, false});
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{held_scroll_lock_on, key_caps_lock}));
  sync_lock_keys(held, flags, LockStates{true, true, false});  // no change, nothing passed on
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{held_scroll_lock_on, key_caps_lock}));
  // Three changes in one call: Scroll Lock and Caps Lock leave the list and Num Lock joins it.
  // With no Ctrl held, Num Lock coming on begins no pause, as the flags below confirm.
  sync_lock_keys(held, flags, LockStates{false, false, true});
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{key_num_lock}));
  EXPECT_EQ(flags.paused.load(), 0);
  EXPECT_EQ(flags.event_pending.load(), 0);
}

TEST(LockKeys, BeginAPauseWithCtrlAndNumLockAndEndOneWhenSwitchedOn) {
  HeldKeys held;
  HostFlags flags;
  // Ctrl has to be in the list before the call, because the pause depends on finding it there when
  // Num Lock comes on.
  hold_key(held, key_left_ctrl);
  sync_lock_keys(held, flags, LockStates{false, false, true});
  EXPECT_NE(flags.paused.load() & 1, 0) << "Num Lock on with Ctrl held";
  EXPECT_NE(flags.event_pending.load(), 0);
  // Num Lock is on already, so it is no change and begins no second pause. Caps Lock is the only
  // lock newly on.
  sync_lock_keys(held, flags, LockStates{false, true, true});
  EXPECT_EQ(flags.paused.load() & 1, 0) << "Caps Lock on ends the pause";

  flags.paused.store(1);
  // Scroll Lock comes on while Caps Lock and Num Lock go off, so both kinds of change that must
  // leave a pause alone are tried at once.
  sync_lock_keys(held, flags, LockStates{true, false, false});
  EXPECT_NE(flags.paused.load() & 1, 0) << "a lock switched off, or Scroll Lock, leaves the pause";
  // The lists are kept up during a pause too. Ctrl is no lock, so it stays, in its first place.
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{key_left_ctrl, held_scroll_lock_on}));
}

// A key ends the pause while the frame thread begins one with Ctrl and Num Lock, at the worst moment:
// just after the key's first step on the pause's bits. A pause begun after the hold was taken must
// stay; taking and clearing in two steps would wipe it out.
TEST(LockKeys, APauseBegunAsAKeyEndsTheHoldStays) {
  auto host = std::make_unique<KeyWorld>();
  // A list apart from the host's own, so that Ctrl is held for the lock pass only and the 'a'
  // below is a plain key.
  HeldKeys lock_pass_keys;
  hold_key(lock_pass_keys, key_left_ctrl);
  // The callback captures nothing, so it reaches its data through statics. Each is assigned on a
  // separate line because a static's initialiser runs only once, and a repeated run of the test
  // would otherwise find a pointer to a dead object.
  static HeldKeys* frame_thread_keys = nullptr;
  frame_thread_keys = &lock_pass_keys;
  static HostFlags* flags = nullptr;
  flags = &host->runtime.flags;
  static int steps = 0;
  steps = 0;
  host->runtime.flags.paused.store(1);
  // Plays the frame thread's part on this same thread, so the worst moment comes on every run and
  // not by chance.
  follow_pause_steps([] {
    // Removed first, because sync_lock_keys works on the pause as well and could otherwise call
    // back into this function.
    follow_pause_steps(nullptr);
    ++steps;
    sync_lock_keys(*frame_thread_keys, *flags, LockStates{false, false, true});
  });
  key_down(*host, 'a');
  // Clears the callback even if the key never reached it, so it cannot fire in a later test.
  follow_pause_steps(nullptr);
  // Without this check the next one could pass for the wrong reason: had the key left the pause
  // alone, the 1 stored at the start would still be there.
  EXPECT_EQ(steps, 1) << "the key took no step on the pause";
  EXPECT_NE(host->runtime.flags.paused.load() & 1, 0) << "the pause begun meanwhile was lost";
  EXPECT_TRUE(poll_key(host->runtime).empty()) << "the key that ended the hold is not seen";
}

TEST(HeldModifiers, FollowTheStateAKeyEventFoundThemIn) {
  struct Case {
    const char* name;
    std::vector<KeyCode> held_before;
    // One bit stands for both the left and the right key, so it cannot tell which is down. A set
    // bit with neither held adds the left key; with the right one held already, nothing is added.
    int toolkit_modifiers;
    std::vector<KeyCode> held_after;
    bool caps_lock_on = false;  // as the display says at the event
  };
  const Case cases[] = {
      {"Alt let go in another window is let go", {key_left_alt, 'a'}, 0, {'a'}},
      {"both Ctrl keys let go", {key_right_ctrl, key_left_ctrl}, 0, {}},
      {"Ctrl pressed in another window is held as the left one", {}, modifier_ctrl, {key_left_ctrl}},
      {"the right Shift held stays alone", {key_right_shift}, modifier_shift, {key_right_shift}},
      {"Shift pressed in another window is held as the left one", {}, modifier_shift, {key_left_shift}},
      {"with Caps Lock on the Shift bit tells nothing", {key_caps_lock}, modifier_shift, {key_caps_lock}},
      // Caps Lock just switched on, before the lock pass has seen it: still no Shift.
      {"nor with Caps Lock on at the display", {}, modifier_shift, {}, true},
      {"but a clear Shift bit still lets Shift go", {key_caps_lock, key_left_shift}, 0, {key_caps_lock}},
      {"no pause ends: nothing is pressed", {}, modifier_alt, {key_left_alt}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto host = std::make_unique<KeyWorld>();
    for (const KeyCode code : test.held_before) hold_key(host->runtime.held_keys, code);
    // A pressed key would end this pause. It must still be there afterwards, which shows that
    // correcting the list does not count as a key press.
    host->runtime.flags.paused.store(1);
    HeldKeys& held = host->runtime.held_keys;
    // Two steps: the toolkit's bits are first read in the light of the keys held and Caps Lock,
    // then the list is made to agree. With left Alt and 'a' held and no bits set, Alt goes and 'a'
    // stays, since only modifiers are matched.
    match_modifier_state(held, toolkit_modifier_state(held, test.toolkit_modifiers, test.caps_lock_on));
    EXPECT_EQ(held_key_list(host->runtime.held_keys), test.held_after);
    EXPECT_EQ(host->runtime.flags.paused.load(), 1);
  }
}

TEST(KeyBufferEntries, AreTakenOnlyWhileNoErrorIsPending) {
  auto host = std::make_unique<KeyWorld>();
  on_char_key(*host, 'x', 0, true);
  // Raised after the key is queued, so the empty poll that follows is due to the error and not to
  // an empty buffer.
  raise_error(host->runtime.flags, error_illegal_function_call);
  EXPECT_TRUE(poll_key(host->runtime).empty());
  host->runtime.flags.pending_error.store(0);
  // The same key comes out once the error is cleared, so the poll made during the error did not
  // use it up.
  EXPECT_EQ(poll_key(host->runtime).bytes, "x");
}

}  // namespace
