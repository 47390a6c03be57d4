// Frame slots, build_frame and the window's choice of frame, without a display.

#include "host/frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/frame_conversion.h"
#include "runtime/message_box.h"
#include "screen/box.h"
#include "tests/host/test_picture.h"
#include "tests/support/surface_picture.h"

namespace {

class Frames : public GraphicsScreen {
 protected:
  void SetUp() override { screen.frame_thread_started.store(1); }
  void change_a_pixel() { draw_box(screen, 0, 0, 0, 0, static_cast<ColourIndex>(++ink % 16), draw_mode_filled); }
  std::vector<std::int32_t> states() {
    std::vector<std::int32_t> result;
    for (const auto& slot : frames.slots) result.push_back(slot.state);
    return result;
  }
  std::int64_t number_of(int slot) const { return frames.slots[slot].number; }

  FrameSlots frames;
  int ink = 0;
};

TEST_F(Frames, EveryPixelIsItsPaletteEntry) {
  draw_test_picture(screen);
  build_frame(frames, screen);
  const FrameChoice shown = choose_frame_to_show(frames);
  ASSERT_GE(shown.best, 0);
  const FrameSlot& slot = frames.slots[shown.best];
  ASSERT_EQ(slot.width, 640);
  ASSERT_EQ(slot.height, 480);
  EXPECT_EQ(slot.capacity, 640 * 480 * 4);
  const Surface& surface = *screen.surface;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(slot.pixels[y * 640 + x], default_palette[pixel_at(surface, x, y)]) << "at " << x << ", " << y;
}

TEST_F(Frames, TheFirstFrameIsNumberOneAndNewerFramesReplaceOlderOnesInOrder) {
  build_frame(frames, screen);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_free, slot_free, slot_ready}));
  EXPECT_EQ(frames.latest_frame.load(), 1);
  FrameChoice choice = choose_frame_to_show(frames);
  EXPECT_EQ(choice.best, 2);
  EXPECT_EQ(choice.shown_before, -1);
  EXPECT_EQ(number_of(2), 1);

  // Two frames built before the window looks again: only the newer is shown, the older never.
  change_a_pixel();
  build_frame(frames, screen);
  change_a_pixel();
  build_frame(frames, screen);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_ready, slot_ready, slot_shown}));
  choice = choose_frame_to_show(frames);
  EXPECT_EQ(choice.shown_before, 2);
  EXPECT_EQ(choice.best, 0);
  EXPECT_EQ(number_of(0), 3);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_shown, slot_free, slot_free}));

  // Nothing new: the shown frame stays.
  choice = choose_frame_to_show(frames);
  EXPECT_EQ(choice.best, 0);
  EXPECT_EQ(choice.shown_before, 0);
}

TEST_F(Frames, AReadyFrameOlderThanTheShownOneIsNeverShownAndIsReusedFirst) {
  frames.slots[0].state = slot_shown;
  frames.slots[0].number = 5;
  frames.slots[1].state = slot_ready;
  frames.slots[1].number = 4;
  frames.slots[2].state = slot_ready;
  frames.slots[2].number = 3;
  frames.frame_counter = 6;
  const FrameChoice choice = choose_frame_to_show(frames);
  EXPECT_EQ(choice.best, 0);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_shown, slot_ready, slot_ready}));

  // With no slot free, the oldest ready frame is built over.
  build_frame(frames, screen);
  EXPECT_EQ(number_of(2), 6);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_shown, slot_ready, slot_ready}));
}

// Nothing new to draw: the window must not be woken for it.
TEST_F(Frames, AnUnchangedSurfaceGivesTheSlotBackAndLeavesTheLatestFrame) {
  build_frame(frames, screen);
  choose_frame_to_show(frames);
  build_frame(frames, screen);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_free, slot_free, slot_shown}));
  EXPECT_EQ(frames.latest_frame.load(), 1);
  EXPECT_EQ(frames.frame_counter, 3);
}

// While paused the window holds its frame: looking at it changes no slot, and frames still built
// around it find a slot each time.
TEST_F(Frames, TheFrameOnScreenIsHeldWhileNewerOnesAreBuilt) {
  build_frame(frames, screen);
  choose_frame_to_show(frames);
  for (int i = 0; i < 5; ++i) {
    change_a_pixel();
    build_frame(frames, screen);
    const FrameChoice held = frame_on_screen(frames);
    EXPECT_EQ(held.best, 2);
    EXPECT_EQ(held.shown_before, 2);
    EXPECT_EQ(number_of(2), 1);
  }
  EXPECT_EQ(frames.latest_frame.load(), 6);
  const FrameChoice after = choose_frame_to_show(frames);
  EXPECT_EQ(number_of(after.best), 6);
}

// One changed pixel anywhere makes a new frame: at every x of the first 64, which covers every lane of
// the compare, on rows at the start, the middle and the end of the surface, and across the last row's
// end.
TEST_F(Frames, OneChangedPixelAtAnyPlaceMakesANewFrame) {
  build_frame(frames, screen);
  choose_frame_to_show(frames);
  std::vector<std::pair<int, int>> places;
  for (const int y : {0, 1, 240, 479})
    for (int x = 0; x < 64; ++x) places.emplace_back(x, y);
  for (int x = 576; x < 640; ++x) places.emplace_back(x, 479);
  for (const auto& [x, y] : places) {
    SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
    const auto was = pixel_at(*screen.surface, x, y);
    draw_box(screen, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y),
             static_cast<ColourIndex>((was + 1) % 16), draw_mode_filled);
    build_frame(frames, screen);
    const FrameChoice choice = choose_frame_to_show(frames);
    ASSERT_NE(choice.best, choice.shown_before) << "the change was missed";
    EXPECT_EQ(frames.slots[choice.best].pixels[y * 640 + x], default_palette[(was + 1) % 16]);
  }
}

TEST_F(Frames, APaletteChangeAloneOrAFullScreenChangeMakesANewFrame) {
  draw_test_picture(screen);
  build_frame(frames, screen);
  choose_frame_to_show(frames);

  // Each slot alone, the first and the last among them: no pixel changes.
  const std::uint32_t orange = rgb(255, 130, 0);
  for (std::uint32_t index = 0; index < 16; ++index) {
    SCOPED_TRACE("palette slot " + std::to_string(index));
    set_palette(screen, index, 63 + 256 * 32);
    build_frame(frames, screen);
    const FrameChoice recoloured = choose_frame_to_show(frames);
    ASSERT_NE(recoloured.best, recoloured.shown_before);
    const FrameSlot& slot = frames.slots[recoloured.best];
    EXPECT_EQ(slot.pixels[index * 40 + 5], orange);  // the band of that index
    if (index < 15) {
      EXPECT_EQ(slot.pixels[(index + 1) * 40 + 5], default_palette[index + 1]);
    }
  }

  frames.cache.force_rebuild.store(1);
  build_frame(frames, screen);
  const FrameChoice forced = choose_frame_to_show(frames);
  EXPECT_NE(forced.best, forced.shown_before);
  EXPECT_EQ(frames.cache.force_rebuild.load(), 0);
}

TEST_F(Frames, TheFrameThreadStandsAsideForASurfaceChangeAndBuildsNothingMeanwhile) {
  screen.mode_change_state.store(1);
  build_frame(frames, screen);
  EXPECT_EQ(screen.mode_change_state.load(), 2);
  build_frame(frames, screen);  // still granted: no frame
  EXPECT_EQ(frames.latest_frame.load(), 0);
  EXPECT_EQ(states(), (std::vector<std::int32_t>{slot_free, slot_free, slot_free}));
  screen.mode_change_state.store(0);
  build_frame(frames, screen);
  EXPECT_EQ(frames.latest_frame.load(), 1);
}

std::vector<std::string> alerts;
BoxAnswer record_alert(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner) {
  EXPECT_EQ(buttons, BoxButtons::ok);
  EXPECT_EQ(owner, BoxOwner::none);
  alerts.push_back(std::string(title) + ": " + std::string(text));
  return BoxAnswer::ok;
}

TEST_F(Frames, WithNoSlotToFillTheAlertIsShownAndNoFrameBuilt) {
  for (auto& slot : frames.slots) slot.state = slot_filling;
  alerts.clear();
  set_message_box_service(record_alert);
  build_frame(frames, screen);
  set_message_box_service(nullptr);
  EXPECT_EQ(alerts, std::vector<std::string>{"Alert: Software frame buffer: Failed to find available frame"});
  EXPECT_EQ(frames.latest_frame.load(), 0);
}

TEST(PaddedFrame, RepeatsTheLastColumnAndRowIntoPowerOfTwoSides) {
  EXPECT_EQ(power_of_two_above(640), 1024);
  EXPECT_EQ(power_of_two_above(480), 512);
  EXPECT_EQ(power_of_two_above(512), 512);
  FrameSlot slot;
  slot.width = 3;
  slot.height = 2;
  slot.pixels = std::make_unique<std::uint32_t[]>(6);
  for (std::uint32_t i = 0; i < 6; ++i) slot.pixels[i] = i + 1;
  const auto padded = pad_frame(slot, 4, 4);
  EXPECT_EQ(padded, (std::vector<std::uint32_t>{1, 2, 3, 3,  //
                                                4, 5, 6, 6,  //
                                                4, 5, 6, 6,  //
                                                0, 0, 0, 0}));
}

}  // namespace

namespace {

// Both forms of the conversion against the plain rule, over every index in every position of a word,
// a palette with all four bytes distinct, and a tail of an odd number of words.
TEST(FrameConversion, EveryFormGivesEachPixelItsPaletteEntry) {
  constexpr std::uint32_t word_count = 37;
  std::vector<PixelWord> words(word_count);
  std::vector<std::uint8_t> indices(word_count * 8);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>((i * 7 + i / 16) % 16);
  for (std::uint32_t w = 0; w < word_count; ++w) {
    std::uint64_t word;
    std::memcpy(&word, &indices[w * 8], 8);
    words[w].store(word);
  }
  std::array<PaletteEntry, 16> palette;
  for (std::uint32_t i = 0; i < 16; ++i) palette[i] = 0x01000000u * (16 - i) + rgb(i * 16 + 1, i * 8 + 2, 255 - i);

  using Conversion =
      void (*)(const PixelWord*, std::uint64_t*, std::uint32_t*, std::uint32_t, const std::array<PaletteEntry, 16>&);
  std::vector<std::pair<const char*, Conversion>> forms = {{"portable", convert_pixels_portable}};
#ifdef FRAME_CONVERSION_HAS_AVX2_FORM
  if (processor_has_avx2()) forms.emplace_back("avx2", convert_pixels_avx2);
#endif
  for (const auto& [name, convert] : forms) {
    SCOPED_TRACE(name);
    alignas(16) std::uint64_t cached[word_count] = {};
    alignas(16) std::uint32_t frame[word_count * 8] = {};
    convert(words.data(), cached, frame, word_count, palette);
    for (std::uint32_t w = 0; w < word_count; ++w) ASSERT_EQ(cached[w], words[w].load());
    for (std::size_t p = 0; p < indices.size(); ++p) ASSERT_EQ(frame[p], palette[indices[p]]) << "pixel " << p;
  }
}

// Saving power: a frame is built while the program rests, once per rest, at most every 32 ms; a
// program that never rests is built as it stands after a second awake; in between the frame thread
// sleeps, a second at the longest.
TEST(PlanFramePass, BuildsAtARestAtThePaceAndAProgramLongAwakeAsItStands) {
  constexpr std::int64_t ms = 1'000'000, now = 10'000 * ms;
  struct Case {
    const char* what;
    FramePassView view;
    bool at_rest, as_it_stands;
    std::int64_t sleep_until;
  };
  const Case cases[] = {
      {"a rest not yet built", {now, now - 500 * ms, 7, 6, true, now - 600 * ms, false}, true, false, now + 1000 * ms},
      {"the first rest of all", {now, 0, 1, 0, true, 0, false}, true, false, now + 1000 * ms},
      {"a rest too soon after a build",
       {now, now - 10 * ms, 7, 6, true, now - 20 * ms, false},
       false,
       false,
       now + 22 * ms},
      {"a rest already built", {now, now - 500 * ms, 7, 7, true, now - 600 * ms, false}, false, false, now + 1000 * ms},
      {"a frame the window asked for",
       {now, now - 500 * ms, 7, 7, true, now - 600 * ms, true},
       true,
       false,
       now + 1000 * ms},
      {"awake a moment after a rest",
       {now, now - 500 * ms, 8, 7, false, now - 300 * ms, false},
       false,
       false,
       now + 700 * ms},
      {"awake a second without a rest",
       {now, now - 40 * ms, 8, 8, false, now - 1000 * ms, false},
       false,
       true,
       now + 32 * ms},
      {"... and built a moment ago",
       {now, now - 10 * ms, 8, 8, false, now - 2000 * ms, false},
       false,
       false,
       now + 22 * ms},
      {"paused for a second",
       {now, now - 40 * ms, 8, 8, false, now - 1000 * ms, false, true},
       false,
       false,
       now + 1000 * ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FramePassPlan plan = plan_frame_pass(c.view);
    EXPECT_EQ(plan.build_at_rest, c.at_rest);
    EXPECT_EQ(plan.build_as_it_stands, c.as_it_stands);
    EXPECT_EQ(plan.sleep_until, c.sleep_until);
  }
}

}  // namespace
