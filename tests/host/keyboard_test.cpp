// Key events into key buffer entries and the host's own actions, the keys held at start-up and the
// locks, and the end of the program.

#include "host/keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/end_program.h"
#include "host/host.h"
#include "screen/text_print.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using test_support::wait_until;

// One event as the window layer delivers it.
struct KeyEvent {
  enum Kind { down, up, character, special } kind;
  int value;
  int modifiers = 0;  // for character events: the toolkit's modifier bits
};
KeyEvent down(KeyCode code) { return {KeyEvent::down, code}; }
KeyEvent up(KeyCode code) { return {KeyEvent::up, code}; }
KeyEvent typed(int character, int modifiers = 0) { return {KeyEvent::character, character, modifiers}; }
KeyEvent special(int key) { return {KeyEvent::special, key}; }

void deliver(Host& host, const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::down:
      key_down(host, event.value);
      break;
    case KeyEvent::up:
      key_up(host, event.value);
      break;
    case KeyEvent::character:
      on_char_key(host, static_cast<unsigned char>(event.value), event.modifiers, true);
      break;
    case KeyEvent::special:
      on_special_key(host, event.value, true);
      break;
  }
}

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) text += static_cast<char>(value);
  return text;
}

// Every key the program thread would take, in order.
std::vector<std::string> poll_all(Host& host) {
  std::vector<std::string> keys;
  for (TextValue key = poll_key(host.runtime); !key.empty(); key = poll_key(host.runtime)) keys.push_back(key.bytes);
  return keys;
}

struct KeyCase {
  const char* name;
  std::vector<KeyEvent> events;
  std::vector<std::string> keys;  // what poll_key gives afterwards
  bool paused = false;
  bool exit_requested = false;
  std::int32_t fullscreen_request = -1;
};

std::vector<std::string> letters(char first, char last) {
  std::vector<std::string> keys;
  for (char c = first; c <= last; ++c) keys.emplace_back(1, c);
  return keys;
}

std::vector<KeyEvent> typed_letters(char first, char last) {
  std::vector<KeyEvent> events;
  for (char c = first; c <= last; ++c) events.push_back(typed(c));
  return events;
}

TEST(KeyDown, TurnsKeysIntoEntriesAndTheHostsOwnActions) {
  const int shift = modifier_shift, ctrl = modifier_ctrl, alt = modifier_alt;
  const KeyCase cases[] = {
      {"Shift+1 is the one byte !", {special(112), typed('!', shift)}, {"!"}},
      {"! with Ctrl held makes no entry", {special(114), typed('!', ctrl)}, {}},
      {"! with Alt held is 0 and 120", {special(117), typed('!', alt)}, {bytes({0, 120})}},
      {"F1", {special(1)}, {bytes({0, 59})}},
      {"Shift+F1", {special(113), special(1)}, {bytes({0, 84})}},
      {"F10, F11, F12 and the cursor block",
       {special(10), special(11), special(12), special(100), special(101), special(102), special(103), special(104),
        special(105), special(106), special(107), special(108)},
       {bytes({0, 68}), bytes({0, 133}), bytes({0, 134}), bytes({0, 75}), bytes({0, 72}), bytes({0, 77}),
        bytes({0, 80}), bytes({0, 73}), bytes({0, 81}), bytes({0, 71}), bytes({0, 79}), bytes({0, 82})}},
      {"Ctrl+Home and Alt+Up",
       {special(114), special(106), KeyEvent{KeyEvent::up, key_left_ctrl}, special(116), special(101)},
       {bytes({0, 119}), bytes({0, 152})}},
      {"Delete arrives as 127", {typed(127)}, {bytes({0, 83})}},
      {"Ctrl+A arrives as 1 and is the one byte 1", {special(115), typed(1, ctrl)}, {bytes({1})}},
      {"Ctrl+Shift+A is the one byte 1", {special(114), special(112), typed(1, ctrl | shift)}, {bytes({1})}},
      {"Ctrl+Enter arrives as 10 and is 10", {special(114), typed(10, ctrl)}, {bytes({10})}},
      {"Alt+A is 0 and 30", {special(116), typed('a', alt)}, {bytes({0, 30})}},
      {"Shift+Tab is 0 and 15", {special(112), down(9)}, {bytes({0, 15})}},
      {"a character without a scan code is itself", {typed(233)}, {bytes({233})}},
      {"the character 0 is the one byte 0", {down(0)}, {bytes({0})}},
      {"a released Shift no longer counts", {special(112), KeyEvent{KeyEvent::up, key_left_shift}, typed('1')}, {"1"}},
      {"modifiers and locks alone make nothing",
       {special(112), special(113), down(key_caps_lock), down(key_num_lock), down(key_scroll_lock), special(114),
        special(115), special(116), special(117)},
       {}},
      {"of sixteen keys the sixteenth is lost", typed_letters('a', 'p'), letters('a', 'o')},
      {"Pause holds; the next key resumes and is not queued", {down(key_pause), typed('a'), typed('b')}, {"b"}},
      {"Pause while paused changes nothing", {down(key_pause), down(key_pause)}, {}, true},
      {"a key up does not resume", {down(key_pause), up('a')}, {}, true},
      {"Num Lock switched on with Ctrl held pauses", {special(114), down(key_num_lock)}, {}, true},
      {"Alt+Enter steps to full screen and makes no entry", {special(116), typed(13, alt)}, {}, false, false, 1},
      {"Alt+F4 ends the program", {special(117), special(4)}, {}, false, true},
      {"Break ends the program", {down(key_break)}, {}, false, true},
      {"an unknown special key is ignored", {special(109)}, {}},
  };
  for (const KeyCase& test : cases) {
    SCOPED_TRACE(test.name);
    auto host = std::make_unique<Host>();
    for (const KeyEvent& event : test.events) deliver(*host, event);
    EXPECT_EQ(poll_all(*host), test.keys);
    EXPECT_EQ((host->runtime.flags.paused.load() & 1) != 0, test.paused);
    if (test.paused) {
      EXPECT_NE(host->runtime.flags.event_pending.load(), 0);
    }
    EXPECT_EQ(host->runtime.flags.exit_requested.load() != 0, test.exit_requested);
    EXPECT_EQ(host->presentation.fullscreen_request, test.fullscreen_request);
    EXPECT_EQ(host->frames.cache.force_rebuild.load() != 0, test.fullscreen_request != -1);
  }
}

TEST(KeyDown, KeepsTheKeysHeldInTheOrderTheyCameWithoutRepeats) {
  auto host = std::make_unique<Host>();
  for (const KeyEvent& event : {special(112), typed('A'), special(112), down(0), special(116)}) deliver(*host, event);
  EXPECT_EQ(held_key_list(host->runtime.held_keys),
            (std::vector<KeyCode>{key_left_shift, 'A', held_character_zero, key_left_alt}));
  key_up(*host, 'A');
  key_up(*host, 0);
  EXPECT_EQ(held_key_list(host->runtime.held_keys), (std::vector<KeyCode>{key_left_shift, key_left_alt}));
  EXPECT_TRUE(is_key_held(host->runtime.held_keys, key_left_alt));
  EXPECT_FALSE(is_key_held(host->runtime.held_keys, 'A'));
}

TEST(KeyTable, HoldsTheRowsOfTheKeyboard) {
  struct Row {
    int index;
    KeyTableRow row;
  };
  const Row rows[] = {
      {27, {1, 27, 27, 27, 0}},
      {'1', {2, '1', '1', 0, 120 * 256}},
      {'@', {3, '@', '@', 3 * 256, 121 * 256}},
      {'^', {7, '^', '^', 30, 125 * 256}},
      {8, {14, 8, 8, 127, 14 * 256}},
      {9, {15, 9, 15 * 256, 148 * 256, 0}},
      {'q', {16, 'q', 'q', 17, 16 * 256}},
      {'P', {25, 'P', 'P', 16, 25 * 256}},
      {'|', {43, '|', '|', 28, 43 * 256}},
      {'m', {50, 'm', 'm', 13, 50 * 256}},
      {' ', {57, ' ', ' ', ' ', 0}},
      {127, {}},
      {233, {}},
      {256 + 68, {68, 68 * 256, 93 * 256, 103 * 256, 113 * 256}},
      {256 + 134, {88, 134 * 256, 134 * 256, 138 * 256, 140 * 256}},
      {256 + 83, {83, 83 * 256, 83 * 256, 147 * 256, 163 * 256}},
      {256 + 84, {}},
  };
  for (const Row& expected : rows) {
    SCOPED_TRACE(expected.index);
    const KeyTableRow& row = key_table[expected.index];
    EXPECT_EQ(row.scan_code, expected.row.scan_code);
    EXPECT_EQ(row.plain, expected.row.plain);
    EXPECT_EQ(row.shift, expected.row.shift);
    EXPECT_EQ(row.ctrl, expected.row.ctrl);
    EXPECT_EQ(row.alt, expected.row.alt);
  }
}

TEST(StartKeys, AreTakenInTheirOrderAndCtrlWithNumLockOnPauses) {
  auto host = std::make_unique<Host>();
  StartKeys keys;
  keys.scroll_lock_down = true;
  keys.modifiers = ModifierKeys{true, true, true, true, true, true};
  keys.locks = LockStates{true, true, true};
  capture_start_keys(*host, keys);
  EXPECT_EQ(held_key_list(host->runtime.held_keys),
            (std::vector<KeyCode>{held_scroll_lock_on, key_scroll_lock, key_left_shift, key_right_shift, key_left_ctrl,
                                  key_right_ctrl, key_left_alt, key_right_alt, key_caps_lock, key_num_lock}));
  EXPECT_NE(host->runtime.flags.paused.load() & 1, 0);

  auto plain = std::make_unique<Host>();
  capture_start_keys(*plain, StartKeys{});
  EXPECT_TRUE(held_key_list(plain->runtime.held_keys).empty());
  EXPECT_EQ(plain->runtime.flags.paused.load(), 0);
}

TEST(LockKeys, FollowTheLocksStatesAndNotTheirKeys) {
  auto host = std::make_unique<Host>();
  HeldKeys& held = host->runtime.held_keys;
  sync_lock_keys(*host, LockStates{true, true, false});
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{held_scroll_lock_on, key_caps_lock}));
  sync_lock_keys(*host, LockStates{true, true, false});  // no change, nothing passed on
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{held_scroll_lock_on, key_caps_lock}));
  sync_lock_keys(*host, LockStates{false, false, true});
  EXPECT_EQ(held_key_list(held), (std::vector<KeyCode>{key_num_lock}));
  EXPECT_EQ(host->runtime.flags.paused.load(), 0);
  EXPECT_TRUE(poll_all(*host).empty());

  // Num Lock switched on while Ctrl is held holds the program; Caps Lock switched on then resumes it.
  sync_lock_keys(*host, LockStates{});
  on_special_key(*host, 114, true);
  sync_lock_keys(*host, LockStates{false, false, true});
  EXPECT_NE(host->runtime.flags.paused.load() & 1, 0);
  sync_lock_keys(*host, LockStates{false, true, true});
  EXPECT_EQ(host->runtime.flags.paused.load() & 1, 0);
}

TEST(HeldModifiers, FollowTheStateAKeyEventFoundThemIn) {
  struct Case {
    const char* name;
    std::vector<KeyCode> held_before;
    int toolkit_modifiers;
    std::vector<KeyCode> held_after;
  };
  const Case cases[] = {
      {"Alt let go in another window is let go", {key_left_alt, 'a'}, 0, {'a'}},
      {"both Ctrl keys let go", {key_right_ctrl, key_left_ctrl}, 0, {}},
      {"Ctrl pressed in another window is held as the left one", {}, modifier_ctrl, {key_left_ctrl}},
      {"the right Shift held stays alone", {key_right_shift}, modifier_shift, {key_right_shift}},
      {"with Caps Lock on the Shift bit tells nothing", {key_caps_lock}, modifier_shift, {key_caps_lock}},
      {"but a clear Shift bit still lets Shift go", {key_caps_lock, key_left_shift}, 0, {key_caps_lock}},
      {"no pause ends: nothing is pressed", {}, modifier_alt, {key_left_alt}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto host = std::make_unique<Host>();
    for (const KeyCode code : test.held_before) hold_key(host->runtime.held_keys, code);
    host->runtime.flags.paused.store(1);
    match_modifier_state(*host, toolkit_modifier_state(*host, test.toolkit_modifiers));
    EXPECT_EQ(held_key_list(host->runtime.held_keys), test.held_after);
    EXPECT_EQ(host->runtime.flags.paused.load(), 1);
  }
}

TEST(KeyBufferEntries, AreTakenOnlyWhileNoErrorIsPending) {
  auto host = std::make_unique<Host>();
  on_char_key(*host, 'x', 0, true);
  raise_error(host->runtime.flags, error_illegal_function_call);
  EXPECT_TRUE(poll_key(host->runtime).empty());
  host->runtime.flags.pending_error.store(0);
  EXPECT_EQ(poll_key(host->runtime).bytes, "x");
}

// --- the end of the program ---------------------------------------------------------------------------

// end_program never returns: it runs on a thread of its own, parked for good afterwards, over a
// runtime that is never freed.
Runtime& start_end_program(const std::vector<KeyEntry>& waiting) {
  Runtime& runtime = *new Runtime;
  set_screen_mode(runtime.screen, graphics_mode);
  for (const KeyEntry entry : waiting) put_key(runtime.keys, entry);
  std::thread([&runtime] { end_program(runtime); }).detach();
  return runtime;
}

TEST(EndProgram, DropsTheKeysAlreadyWaitingAndEndsOnTheNextKey) {
  Runtime& runtime = start_end_program({{'a', 30}, {'!', 2}, {0, 59}});
  ASSERT_TRUE(wait_until([&] { return runtime.keys.head.load() == runtime.keys.tail.load(); }))
      << "the keys waiting were not taken";
  // Taken and dropped: nothing ends it until a fresh key comes.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(runtime.flags.exit_requested.load(), 0) << "a key typed before the prompt ended it";
  put_key(runtime.keys, {'x', 45});
  ASSERT_TRUE(wait_until([&] { return runtime.flags.program_stopped.load() != 0; }));
  EXPECT_EQ(runtime.flags.exit_requested.load(), 1);
}

TEST(EndProgram, StopsWhenTheProcessEndsWhileItWaits) {
  Runtime& runtime = start_end_program({});
  std::this_thread::sleep_for(50ms);
  runtime.flags.stop_requested.store(1);
  ASSERT_TRUE(wait_until([&] { return runtime.flags.program_stopped.load() != 0; }));
  EXPECT_EQ(runtime.flags.exit_requested.load(), 0);
}

TEST(EndPrompt, ClearsTheBottomRowAndPrintsInTheCurrentColoursLeavingTheRestAsItWas) {
  HostFlags flags;
  Screen screen{flags};
  set_screen_mode(screen, graphics_mode);
  for (int row = 1; row <= 30; ++row) {
    locate_cursor(screen, row, 1);
    print_text(screen, std::string(80, 'X'), false);  // row 30 ends with a wrap pending
  }
  set_text_color(screen, 3, 0);
  show_end_prompt(screen);

  // The same texts drawn where they belong on a clean screen.
  HostFlags expected_flags;
  Screen expected{expected_flags};
  set_screen_mode(expected, graphics_mode);
  for (int row = 1; row <= 29; ++row) {
    locate_cursor(expected, row, 1);
    print_text(expected, std::string(80, 'X'), false);
  }
  set_text_color(expected, 3, 0);
  locate_cursor(expected, 30, 1);
  print_text(expected, "Press any key to continue", false);

  const Surface& actual = *screen.surface;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(pixel_at(actual, x, y), pixel_at(*expected.surface, x, y)) << "pixel " << x << ", " << y;
  EXPECT_EQ(actual.top_row, 30);
  EXPECT_EQ(actual.bottom_row, 30);
  EXPECT_EQ(actual.cursor.row, 30);
  EXPECT_EQ(actual.cursor.column, 26);
}

}  // namespace
