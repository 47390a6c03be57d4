// Where the frame lands in the window, and the Alt+Enter cycle.

#include "host/presentation.h"

#include <gtest/gtest.h>

namespace {

constexpr FullscreenMode windowed = FullscreenMode::windowed;
constexpr FullscreenMode stretched = FullscreenMode::stretched;
constexpr FullscreenMode aspect_kept = FullscreenMode::aspect_kept;

struct PlacementCase {
  const char* name;
  FullscreenMode mode;
  bool smooth;
  std::int32_t window_width, window_height;
  Placement expected;
};

TEST(ComputePlacement, Table) {
  const PlacementCase cases[] = {
      {"same size, windowed", windowed, false, 640, 480, {0, 0, 639, 479, 1, 1, Letterbox::none, false}},
      {"same size in full screen", aspect_kept, true, 640, 480, {0, 0, 639, 479, 1, 1, Letterbox::none, false}},
      {"larger window: top left", windowed, true, 800, 600, {0, 0, 639, 479, 1, 1, Letterbox::none, false}},
      {"stretched", stretched, false, 1920, 1080, {0, 0, 1919, 1079, 3, 2.25f, Letterbox::none, false}},
      {"stretched and smooth", stretched, true, 1920, 1080, {0, 0, 1919, 1079, 3, 2.25f, Letterbox::none, true}},
      {"aspect kept, wide", aspect_kept, false, 1920, 1080, {240, 0, 1679, 1079, 2.25f, 2.25f, Letterbox::sides}},
      {"aspect kept, tall", aspect_kept, false, 640, 960, {0, 240, 639, 719, 1, 1, Letterbox::top_bottom, false}},
      {"aspect kept, same aspect", aspect_kept, true, 1280, 960, {0, 0, 1279, 959, 2, 2, Letterbox::none, true}},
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
  presentation.fullscreen_mode = aspect_kept;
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

// The window thread's side of a run: frames come, reshapes come, Alt+Enter is pressed. Each present
// hands plan_presentation the frame as choose_frame_to_show left it.
struct Window {
  Presentation presentation;
  FrameCache cache;
  std::int64_t latest = 0;

  // A new frame of the board's size, or the one already shown again.
  PresentationSteps present(bool new_frame = false, bool paused = false, std::int32_t width = 640,
                            std::int32_t height = 480) {
    if (new_frame) ++latest;
    return plan_presentation(presentation, FrameOnShow{width, height, new_frame, latest, paused});
  }
  PresentationSteps present_new() { return present(true); }
  void reshaped(std::int32_t width, std::int32_t height) { note_window_reshape(presentation, width, height); }
};

TEST(PlanPresentation, TheFirstFrameAsksForItsSizeAndLaterOnesDrawOnlyWhatChanged) {
  Window window;
  PresentationSteps steps = window.present_new();
  EXPECT_TRUE(steps.draw);
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480}));
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::none);
  EXPECT_TRUE(steps.keep_window_on_screen) << "the first frame brings the window on the screen";
  EXPECT_EQ(steps.drawn_window, (WindowSize{640, 400}));
  EXPECT_EQ(steps.placement.bottom, 479) << "until the reshape, the frame at its own size in the top-left corner";
  EXPECT_TRUE(steps.new_texture);
  EXPECT_TRUE(steps.swap_buffers);
  EXPECT_TRUE(window.presentation.reshape_pending);
  EXPECT_EQ(window.presentation.presented_frame, 1);

  EXPECT_FALSE(window.present().draw) << "nothing changed";

  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_TRUE(steps.draw) << "a reshape draws again";
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_TRUE(steps.keep_window_on_screen);
  EXPECT_FALSE(steps.new_texture) << "the same frame keeps its texture";
  EXPECT_EQ(steps.drawn_window, (WindowSize{640, 480}));
  EXPECT_EQ(steps.placement.scale_x, 1);

  steps = window.present_new();
  EXPECT_TRUE(steps.draw && steps.new_texture);
  EXPECT_FALSE(steps.keep_window_on_screen);
  EXPECT_FALSE(window.present().draw);
}

TEST(PlanPresentation, AnUnchangedSurfaceStillMovesTheLatestFrameAndIsDrawnAgain) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  ++window.latest;  // build_frame gave its slot back: the frame shown stays, the number moves on
  const PresentationSteps steps = window.present();
  EXPECT_TRUE(steps.draw);
  EXPECT_FALSE(steps.new_texture);
  EXPECT_EQ(window.presentation.presented_frame, window.latest);
}

TEST(PlanPresentation, WhilePausedItDrawsButDoesNotShow) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  const PresentationSteps steps = window.present(true, true);
  EXPECT_TRUE(steps.draw);
  EXPECT_FALSE(steps.swap_buffers) << "the window keeps the image it had";
  EXPECT_EQ(window.presentation.presented_frame, window.latest);
  EXPECT_TRUE(window.present(true, false).swap_buffers);
}

TEST(PlanPresentation, AWindowSizedFromOutsideIsSizedBackToTheFrame) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  window.reshaped(1920, 1041);  // maximised, or tiled
  const PresentationSteps steps = window.present();
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480}));
  EXPECT_EQ(steps.placement.right, 639);
  EXPECT_EQ(steps.placement.bottom, 479);
  EXPECT_TRUE(window.presentation.reshape_pending);
}

TEST(PlanPresentation, FullScreenWaitsForThePendingReshapeThenEntersAndLeaves) {
  Window window;
  window.present_new();  // asks for 640 x 480: a reshape is pending
  cycle_fullscreen(window.presentation, window.cache);
  PresentationSteps steps = window.present_new();
  EXPECT_TRUE(steps.draw);
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::none) << "a reshape is still pending";
  EXPECT_FALSE(steps.ask_window_size) << "a request in hand stops the window following the frame";
  EXPECT_EQ(window.presentation.fullscreen_request, stretched);

  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::enter);
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_EQ(window.presentation.fullscreen_mode, stretched);
  EXPECT_FALSE(window.presentation.fullscreen_request);

  window.reshaped(1920, 1080);
  steps = window.present();
  EXPECT_FALSE(steps.ask_window_size) << "full screen does not follow the frame's size";
  EXPECT_EQ(steps.placement.right, 1919);
  EXPECT_EQ(steps.placement.scale_y, 2.25f);

  for (int press = 0; press < 4; ++press) cycle_fullscreen(window.presentation, window.cache);
  ASSERT_EQ(window.presentation.fullscreen_request, windowed);
  steps = window.present();
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::leave);
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480})) << "asking for the frame's size leaves full screen";
  EXPECT_EQ(window.presentation.fullscreen_mode, windowed);
  EXPECT_TRUE(window.presentation.reshape_pending);
  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_EQ(steps.placement.scale_x, 1);
}

// Five Alt+Enter presses, each carried out by the next presentation, bring the window back.
TEST(CycleFullscreen, FivePressesComeBackToTheWindow) {
  struct Step {
    std::optional<FullscreenMode> request;
    bool smooth;
    FullscreenMode mode_after;
    FullscreenChange change;
  };
  const Step steps[] = {
      {stretched, false, stretched, FullscreenChange::enter},
      {std::nullopt, true, stretched, FullscreenChange::none},    // smoothing alone: no request
      {aspect_kept, false, aspect_kept, FullscreenChange::none},  // already full screen
      {std::nullopt, true, aspect_kept, FullscreenChange::none},
      {windowed, false, windowed, FullscreenChange::leave},
  };
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  for (const Step& step : steps) {
    window.cache.force_rebuild.store(0);
    cycle_fullscreen(window.presentation, window.cache);
    EXPECT_EQ(window.presentation.fullscreen_request, step.request);
    EXPECT_EQ(window.presentation.fullscreen_smooth, step.smooth);
    EXPECT_EQ(window.cache.force_rebuild.load(), 1);
    const PresentationSteps carried_out = window.present_new();  // the rebuilt frame
    EXPECT_EQ(carried_out.fullscreen_change, step.change);
    EXPECT_EQ(window.presentation.fullscreen_mode, step.mode_after);
    window.reshaped(step.mode_after == windowed ? 640 : 1920, step.mode_after == windowed ? 480 : 1080);
  }
}

TEST(CycleFullscreen, StepsOnFromARequestNotYetCarriedOut) {
  Presentation presentation;
  FrameCache cache;
  cycle_fullscreen(presentation, cache);  // asks for stretched
  cycle_fullscreen(presentation, cache);  // stretched and smooth, still to be carried out
  EXPECT_EQ(presentation.fullscreen_request, stretched);
  EXPECT_TRUE(presentation.fullscreen_smooth);

  // In full screen, a request back to the window is cancelled by a press that returns to full screen.
  Presentation full;
  full.fullscreen_mode = aspect_kept;
  full.fullscreen_smooth = true;
  cycle_fullscreen(full, cache);  // window
  EXPECT_EQ(full.fullscreen_request, windowed);
  cycle_fullscreen(full, cache);  // stretched: differs from the aspect kept, so it is asked for
  EXPECT_EQ(full.fullscreen_request, stretched);
  Presentation stretched_smooth;
  stretched_smooth.fullscreen_mode = stretched;
  stretched_smooth.fullscreen_smooth = true;
  cycle_fullscreen(stretched_smooth, cache);  // aspect kept
  cycle_fullscreen(stretched_smooth, cache);  // aspect kept, smooth
  cycle_fullscreen(stretched_smooth, cache);  // window
  cycle_fullscreen(stretched_smooth, cache);  // stretched again: the mode in force, nothing to carry out
  EXPECT_FALSE(stretched_smooth.fullscreen_request);
  EXPECT_FALSE(stretched_smooth.fullscreen_smooth);
}

TEST(WindowReshape, RecordsTheSizeAndEndsThePendingReshape) {
  Presentation presentation;
  EXPECT_TRUE(presentation.reshape_pending);
  note_window_reshape(presentation, 640, 480);
  EXPECT_EQ(presentation.window_width, 640);
  EXPECT_EQ(presentation.window_height, 480);
  EXPECT_FALSE(presentation.reshape_pending);
  EXPECT_TRUE(presentation.reshape_seen);
}

}  // namespace
