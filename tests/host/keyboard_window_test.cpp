// Keys typed into the real window as a person types them (XTest, one change at a time, with the window
// focused), against the test program that takes keys as the board does and ends through the prompt.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "runtime/end_program.h"
#include "runtime/key_codes.h"
#include "screen/box.h"
#include "tests/host/keys_program_lines.h"
#include "tests/host/program_window.h"
#include "tests/host/test_picture.h"

namespace test_support {
namespace {

class KeysInWindow : public ProgramInWindowEitherWay {
 protected:
  void SetUp() override {
    start("keys");
    ASSERT_TRUE(process->wait_for_line("ready"));
    ASSERT_TRUE(client.wait_for_size(window, 640, 480));
    client.set_input_focus(window);
    ASSERT_TRUE(client.wait_for_focus(window));
    draw_test_picture(screen);
    draw_box(screen, 0, 0, 639, 479, 15, draw_mode_outline);
    ASSERT_TRUE(window_shows(client, window, expected_image(screen), "keys"));
  }
  void TearDown() override {
    // The server keeps its lock states from test to test.
    if (caps_lock_on) client.type_key("Caps_Lock");
  }
  std::optional<std::string> next_key() { return process->wait_for_line_starting("key "); }

  // What the window shows once two looks 100 ms apart agree.
  Image settled_image() {
    Image image = client.capture(window);
    for (const auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
      std::this_thread::sleep_for(100ms);
      Image again = client.capture(window);
      if (again.pixels == image.pixels) break;
      image = std::move(again);
    }
    return image;
  }

  // Waits for the keys held to include `code` or, with `held` false, to leave it out; false on timeout.
  bool wait_for_held(KeyCode code, bool held) {
    while (const auto line = process->wait_for_line_starting("held", 5s))
      if (holds(*line, code) == held) return true;
    return false;
  }

  bool caps_lock_on = false;
};

TEST_P(KeysInWindow, ExclamationMarkShowsThePromptAndOnlyAKeyThatMakesAnEntryEndsTheProgram) {
  client.type_key("1", {"Shift_L"});
  EXPECT_EQ(next_key(), "key 33");
  show_end_prompt(screen);  // in the colours the picture left: 14 on 1
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "prompt"));

  for (const char* alone : {"Shift_L", "Control_R", "Alt_L", "Scroll_Lock", "Scroll_Lock"}) client.type_key(alone);
  client.type_key("Caps_Lock");
  caps_lock_on = true;
  client.type_key("Caps_Lock");
  caps_lock_on = false;
  EXPECT_FALSE(process->wait_exit(300ms)) << "a modifier or lock key alone ended the program";

  client.press_key("x");
  const auto status = process->wait_exit(5s);
  ASSERT_TRUE(status) << "still running 5 s after the key";
  EXPECT_EQ(*status, 0) << process->standard_error();
  client.release_key("x");
}

TEST(KeysThatEndTheProgram, AltF4AndBreakEndItWithStatusZero) {
  struct Ending {
    const char* key;
    const char* modifier;
  };
  for (const Ending ending : {Ending{"F4", "Alt_L"}, Ending{"F4", "Alt_R"}, Ending{"Pause", "Control_L"}})
    for (const bool saving_power : {false, true}) {
      SCOPED_TRACE(std::string(ending.modifier) + "+" + ending.key + (saving_power ? " saving power" : ""));
      XClient client;
      ChildProcess process(saving_power ? std::vector<std::string>{TEST_PROGRAMS, "keys", "--power-save"}
                                        : std::vector<std::string>{TEST_PROGRAMS, "keys"});
      ASSERT_TRUE(process.wait_for_line("ready"));
      const auto window = client.find_window("Untitled");
      ASSERT_TRUE(window);
      client.set_input_focus(*window);
      ASSERT_TRUE(client.wait_for_focus(*window));
      client.type_key(ending.key, {ending.modifier});
      const auto status = process.wait_exit(5s);
      ASSERT_TRUE(status);
      EXPECT_EQ(*status, 0);
      // It has ended: every line it wrote is in the pipe before its end, which ends this wait at once.
      EXPECT_FALSE(process.wait_for_line_starting("key ", 5s)) << "the key was also queued";
    }
}

TEST_P(KeysInWindow, PauseFreezesTheWindowWhileTheSurfaceChangesAndTheNextKeyResumesUnseen) {
  process->write_line("animate 2000");
  ASSERT_TRUE(process->wait_for_line_starting("animate "));
  client.type_key("Pause");
  ASSERT_TRUE(process->wait_for_line_starting("paused at ")) << "Pause did not pause the program";
  // No frame is put on the window once the pause has begun; one put just before may still be on its way.
  const Image frozen = settled_image();

  // The statement under way goes on drawing to its end; the window keeps its image meanwhile.
  int changes_after_freeze = 0;
  std::string last_colour;
  for (auto line = process->read_line(3s); line && *line != "animate done"; line = process->read_line(3s))
    if (line->rfind("animate ", 0) == 0) ++changes_after_freeze, last_colour = line->substr(8);
  EXPECT_GT(changes_after_freeze, 5);
  EXPECT_TRUE(first_difference(client.capture(window), frozen).empty()) << "the window changed while paused";
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(first_difference(client.capture(window), frozen).empty()) << "the window changed while paused";

  client.type_key("a");  // resumes, and is not taken
  client.type_key("b");
  EXPECT_EQ(next_key(), "key 98");
  draw_box(screen, 200, 200, 440, 280, static_cast<ColourIndex>(std::stoi(last_colour)), draw_mode_filled);
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "resumed"));
}

TEST_P(KeysInWindow, AltEnterStepsThroughTheFullScreenModesAndBack) {
  for (const FullScreenStep& step : full_screen_steps(screen, client.screen_size())) {
    SCOPED_TRACE(step.name);
    client.type_key("Return", {"Alt_L"});
    EXPECT_TRUE(eventually_shows(client, window, step.name, step.shows));
    const WindowGeometry at = client.geometry(window);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
  }
  client.type_key("Return", {"Alt_L"});
  EXPECT_TRUE(client.wait_for_size(window, 640, 480));
  EXPECT_TRUE(window_shows(client, window, expected_image(screen), "windowed-again"));
  EXPECT_FALSE(process->wait_for_line_starting("key ", 100ms)) << "Alt+Enter was also queued";
}

// How soon a change arrives is measured by ./dev bench; here each must arrive, once.
TEST_P(KeysInWindow, LockChangesReachTheKeysHeld) {
  struct Lock {
    const char* key;
    KeyCode held_as;
  };
  for (const Lock lock :
       {Lock{"Caps_Lock", key_caps_lock}, Lock{"Num_Lock", key_num_lock}, Lock{"Scroll_Lock", held_scroll_lock_on}}) {
    SCOPED_TRACE(lock.key);
    for (const bool on : {true, false}) {
      client.type_key(lock.key);
      caps_lock_on = lock.held_as == key_caps_lock && on;
      ASSERT_TRUE(wait_for_held(lock.held_as, on)) << (on ? "never held" : "never let go");
    }
  }
  EXPECT_FALSE(process->wait_for_line_starting("key ", 100ms)) << "a lock key made an entry";
}

// The toolkit's Shift bit stands for Caps Lock as well: a key typed the moment Caps Lock goes on, before
// the lock pass has seen it, must not leave a Shift held, which would make F1 Shift+F1.
TEST_P(KeysInWindow, CapsLockNeverMakesAHeldShift) {
  client.type_burst({"Caps_Lock", "a"});
  caps_lock_on = true;
  EXPECT_EQ(next_key(), "key 65");
  client.type_key("F1");
  EXPECT_EQ(next_key(), "key 0 59");
}

TEST_P(KeysInWindow, ShiftTabAndModifiersLetGoInAnotherWindowArriveAsTyped) {
  client.type_key("Tab", {"Shift_L"});
  EXPECT_EQ(next_key(), "key 0 15");

  // Alt let go while another window has the focus must not stay held: "!" stays "!".
  client.press_key("Alt_L");
  client.set_input_focus(client.root_window());
  client.release_key("Alt_L");
  client.set_input_focus(window);
  ASSERT_TRUE(client.wait_for_focus(window));
  client.type_key("1", {"Shift_R"});
  EXPECT_EQ(next_key(), "key 33");
}

INSTANTIATE_TEST_SUITE_P(Pacing, KeysInWindow, ::testing::Bool(), pacing_name);

}  // namespace
}  // namespace test_support
