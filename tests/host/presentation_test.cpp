// Where the frame lands in the window, and the Alt+Enter cycle.

#include "host/presentation.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
  const char* name;
  std::int32_t mode, smooth, window_width, window_height;
  Placement expected;
};

TEST(ComputePlacement, Table) {
  const PlacementCase cases[] = {
      {"equal sizes, windowed", 0, 0, 640, 480, {0, 0, 639, 479, 1, 1, letterbox_none, false}},
      {"equal sizes in full screen, smooth or not", 2, 1, 640, 480, {0, 0, 639, 479, 1, 1, letterbox_none, false}},
      {"windowed in a larger window: top left", 0, 1, 800, 600, {0, 0, 639, 479, 1, 1, letterbox_none, false}},
      {"stretched", 1, 0, 1920, 1080, {0, 0, 1919, 1079, 3, 2.25f, letterbox_none, false}},
      {"stretched and smooth", 1, 1, 1920, 1080, {0, 0, 1919, 1079, 3, 2.25f, letterbox_none, true}},
      {"aspect kept on a wide screen", 2, 0, 1920, 1080, {240, 0, 1679, 1079, 2.25f, 2.25f, letterbox_sides, false}},
      {"aspect kept on a tall window", 2, 0, 640, 960, {0, 240, 639, 719, 1, 1, letterbox_top_bottom, false}},
      {"aspect kept, same aspect", 2, 1, 1280, 960, {0, 0, 1279, 959, 2, 2, letterbox_none, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Presentation presentation;
    presentation.fullscreen_mode = c.mode;
    presentation.fullscreen_smooth = c.smooth;
    const Placement p = compute_placement(presentation, 640, 480, c.window_width, c.window_height);
    EXPECT_EQ(p.left, c.expected.left);
    EXPECT_EQ(p.top, c.expected.top);
    EXPECT_EQ(p.right, c.expected.right);
    EXPECT_EQ(p.bottom, c.expected.bottom);
    EXPECT_EQ(p.scale_x, c.expected.scale_x);
    EXPECT_EQ(p.scale_y, c.expected.scale_y);
    EXPECT_EQ(p.letterbox, c.expected.letterbox);
    EXPECT_EQ(p.smooth, c.expected.smooth);
  }
}

TEST(PlaceFrameRect, CoversTheDestinationWithTheScale) {
  Presentation presentation;
  presentation.fullscreen_mode = 2;
  const Placement wide = compute_placement(presentation, 640, 480, 1920, 1080);
  const WindowRect whole = place_frame_rect(wide, 0, 0, 639, 479);
  EXPECT_EQ(whole.left, 240);
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.width, 1440);
  EXPECT_EQ(whole.height, 1080);
  // A single pixel at (1, 1) scaled by 2.25: it starts at nearest(2.25) and covers 3 pixels.
  const WindowRect one = place_frame_rect(wide, 1, 1, 1, 1);
  EXPECT_EQ(one.left, 242);
  EXPECT_EQ(one.top, 2);
  EXPECT_EQ(one.width, 3);
  EXPECT_EQ(one.height, 3);
}

// As present_frame carries a request out once no reshape is pending.
void carry_out(Presentation& presentation) {
  if (presentation.fullscreen_request != -1) presentation.fullscreen_mode = presentation.fullscreen_request;
  presentation.fullscreen_request = -1;
}

TEST(CycleFullscreen, FivePressesComeBackToTheWindow) {
  struct Step {
    std::int32_t request, smooth, mode_after;
  };
  const Step steps[] = {
      {1, 0, 1},   // stretched
      {-1, 1, 1},  // stretched, smooth: the mode stays, so no request
      {2, 0, 2},   // aspect kept
      {-1, 1, 2},  // aspect kept, smooth
      {0, 0, 0},   // the window again
  };
  Presentation presentation;
  FrameCache cache;
  for (const Step& step : steps) {
    cache.force_rebuild.store(0);
    cycle_fullscreen(presentation, cache);
    EXPECT_EQ(presentation.fullscreen_request, step.request);
    EXPECT_EQ(presentation.fullscreen_smooth, step.smooth);
    EXPECT_EQ(cache.force_rebuild.load(), 1);
    carry_out(presentation);
    EXPECT_EQ(presentation.fullscreen_mode, step.mode_after);
  }
}

TEST(CycleFullscreen, StepsOnFromARequestNotYetCarriedOut) {
  Presentation presentation;
  FrameCache cache;
  cycle_fullscreen(presentation, cache);  // asks for stretched
  cycle_fullscreen(presentation, cache);  // stretched and smooth, still to be carried out
  EXPECT_EQ(presentation.fullscreen_request, 1);
  EXPECT_EQ(presentation.fullscreen_smooth, 1);

  // In full screen, a request back to the window is cancelled by a press that returns to full screen.
  Presentation full;
  full.fullscreen_mode = 2;
  full.fullscreen_smooth = 1;
  cycle_fullscreen(full, cache);  // window
  EXPECT_EQ(full.fullscreen_request, 0);
  cycle_fullscreen(full, cache);  // stretched: differs from mode 2, so it is asked for
  EXPECT_EQ(full.fullscreen_request, 1);
  Presentation stretched;
  stretched.fullscreen_mode = 1;
  stretched.fullscreen_smooth = 1;
  cycle_fullscreen(stretched, cache);  // aspect kept
  cycle_fullscreen(stretched, cache);  // aspect kept, smooth
  cycle_fullscreen(stretched, cache);  // window
  cycle_fullscreen(stretched, cache);  // stretched again: the mode in force, nothing to carry out
  EXPECT_EQ(stretched.fullscreen_request, -1);
  EXPECT_EQ(stretched.fullscreen_smooth, 0);
}

TEST(WindowReshape, RecordsTheSizeAndEndsThePendingReshape) {
  Presentation presentation;
  EXPECT_EQ(presentation.reshape_pending, 1);
  note_window_reshape(presentation, 640, 480);
  EXPECT_EQ(presentation.window_width, 640);
  EXPECT_EQ(presentation.window_height, 480);
  EXPECT_EQ(presentation.reshape_pending, 0);
  EXPECT_EQ(presentation.reshape_seen, 1);
}

}  // namespace
