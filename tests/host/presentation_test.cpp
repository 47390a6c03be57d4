// Where the frame lands in the window, and the Alt+Enter cycle.

#include "host/presentation.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t timeout_ms = timings::in_ms(timings::size_request_timeout);

constexpr FullscreenMode windowed = FullscreenMode::windowed;
constexpr FullscreenMode stretched = FullscreenMode::stretched;
constexpr FullscreenMode aspect_kept = FullscreenMode::aspect_kept;
constexpr FullscreenMode integer = FullscreenMode::integer;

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
      // A window the window manager sized otherwise: scaled to fit, aspect kept, centred, never smooth.
      {"windowed, larger, same aspect", windowed, true, 800, 600, {0, 0, 799, 599, 1.25f, 1.25f, Letterbox::none}},
      {"windowed, maximised", windowed, false, 1920, 1041, {266, 0, 1653, 1040, 2.16875f, 2.16875f, Letterbox::sides}},
      {"windowed, still at the start-up size",
       windowed,
       false,
       640,
       400,
       {54, 0, 586, 399, 0.8328125f, 400.0f / 480.0f, Letterbox::sides}},
      {"windowed, tall", windowed, false, 640, 960, {0, 240, 639, 719, 1, 1, Letterbox::top_bottom, false}},
      {"stretched", stretched, false, 1920, 1080, {0, 0, 1919, 1079, 3, 2.25f, Letterbox::none, false}},
      {"stretched and smooth", stretched, true, 1920, 1080, {0, 0, 1919, 1079, 3, 2.25f, Letterbox::none, true}},
      {"aspect kept, wide", aspect_kept, false, 1920, 1080, {240, 0, 1679, 1079, 2.25f, 2.25f, Letterbox::sides}},
      {"aspect kept, tall", aspect_kept, false, 640, 960, {0, 240, 639, 719, 1, 1, Letterbox::top_bottom, false}},
      {"aspect kept, same aspect", aspect_kept, true, 1280, 960, {0, 0, 1279, 959, 2, 2, Letterbox::none, true}},
      // A picture of an odd width or height: the bar before it takes the odd pixel.
      {"aspect kept, an odd width",
       aspect_kept,
       false,
       1920,
       1042,
       {266, 0, 1654, 1041, 1389.0f / 640, 1042.0f / 480, Letterbox::sides}},
      {"aspect kept, an odd height",
       aspect_kept,
       false,
       642,
       960,
       {0, 240, 641, 720, 642.0f / 640, 481.0f / 480, Letterbox::top_bottom}},
      // The whole-scale step: the largest whole scale that fits, centred, black all round, never smooth.
      {"integer, 1080p", integer, true, 1920, 1080, {320, 60, 1599, 1019, 2, 2, Letterbox::around, false}},
      {"integer, 2160p", integer, false, 3840, 2160, {640, 120, 3199, 2039, 4, 4, Letterbox::around, false}},
      {"integer, under 1280 x 960", integer, false, 1279, 1024, {319, 272, 958, 751, 1, 1, Letterbox::around, false}},
      {"integer, the frame's size", integer, false, 640, 480, {0, 0, 639, 479, 1, 1, Letterbox::none, false}},
      // Smaller than the frame there is no whole scale: the aspect is kept, and all of the frame shows.
      {"integer, under the frame's size: aspect kept", integer, false, 320, 240, {0, 0, 319, 239, 0.5f, 0.5f}},
      {"integer, narrower than the frame",
       integer,
       false,
       600,
       800,
       {0, 175, 599, 624, 0.9375f, 0.9375f, Letterbox::top_bottom}},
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
  struct Case {
    const char* name;
    std::int32_t window_width, window_height;
    std::int32_t a, b, c, d;  // the frame's corners
    std::int32_t left, top, width, height;
  };
  const Case cases[] = {
      {"the whole frame, bars beside", 1920, 1080, 0, 0, 639, 479, 240, 0, 1440, 1080},
      // A single pixel at (1, 1) scaled by 2.25: it starts at nearest(2.25) and covers 3 pixels.
      {"one pixel, bars beside", 1920, 1080, 1, 1, 1, 1, 242, 2, 3, 3},
      {"bars above and below: the frame begins lower down", 640, 960, 0, 2, 639, 479, 0, 242, 640, 478},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presentation presentation;
    presentation.fullscreen_mode = aspect_kept;
    const Placement placement = compute_placement(presentation, 640, 480, c.window_width, c.window_height);
    const WindowRect rect = place_frame_rect(placement, c.a, c.b, c.c, c.d);
    EXPECT_EQ(rect.left, c.left);
    EXPECT_EQ(rect.top, c.top);
    EXPECT_EQ(rect.width, c.width);
    EXPECT_EQ(rect.height, c.height);
  }
}

// The window thread's side of a run: frames come, reshapes come, Alt+Enter is pressed. Each present
// hands plan_presentation the frame as choose_frame_to_show left it.
struct Window {
  Presentation presentation;
  FrameCache cache;
  std::int64_t latest = 0;
  std::int64_t now_ms = 1000;  // the steady clock

  // A new frame of the board's size, or the one already shown again.
  PresentationSteps present(bool new_frame = false, bool paused = false, std::int32_t width = 640,
                            std::int32_t height = 480) {
    if (new_frame) ++latest;
    return plan_presentation(presentation, FrameOnShow{width, height, new_frame, latest, paused, now_ms});
  }
  PresentationSteps present_new() { return present(true); }
  void reshaped(std::int32_t width, std::int32_t height) { note_window_reshape(presentation, width, height); }
};

TEST(PlanPresentation, TheFirstFrameAsksForItsSizeAndLaterOnesDrawOnlyWhatChanged) {
  Window window;
  PresentationSteps steps = window.present_new();
  EXPECT_TRUE(steps.draw);
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480}));
  EXPECT_EQ(steps.fix_size, (WindowSize{640, 480})) << "the window manager is told the new size first";
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::none);
  EXPECT_TRUE(steps.keep_window_on_screen) << "the first frame brings the window on the screen";
  EXPECT_FALSE(steps.show_frame) << "the frame is not drawn shrunk into the start-up window";
  EXPECT_TRUE(size_awaited(window.presentation));
  EXPECT_EQ(window.presentation.presented_frame, 1);

  EXPECT_FALSE(window.present().draw) << "nothing changed";
  steps = window.present_new();
  EXPECT_TRUE(steps.draw && !steps.show_frame) << "nor is the next one while the size is pending";
  EXPECT_FALSE(steps.ask_window_size) << "the size asked for is awaited";

  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_TRUE(steps.draw && steps.show_frame) << "the reshape shows the frame at last";
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_TRUE(steps.keep_window_on_screen);
  EXPECT_TRUE(steps.new_texture) << "the frames that came meanwhile were never uploaded";
  EXPECT_EQ(steps.drawn_window, (WindowSize{640, 480}));
  EXPECT_EQ(steps.placement.bottom, 479);
  steps = window.present();
  EXPECT_TRUE(steps.draw && steps.show_frame) << "the first picture at a new size is drawn again";
  EXPECT_FALSE(steps.new_texture) << "the same frame keeps its texture";
  EXPECT_FALSE(window.present().draw);
  EXPECT_EQ(steps.placement.scale_x, 1);

  steps = window.present_new();
  EXPECT_TRUE(steps.draw && steps.new_texture);
  EXPECT_FALSE(steps.keep_window_on_screen);
  EXPECT_FALSE(window.present().draw);
}

// Between changes of the picture the window draws nothing, until the display loses what it showed.
TEST(PlanPresentation, AnExposeDrawsTheFrameShownAgainWithItsTexture) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  window.present();  // drawn again at its new size
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(window.present().draw);
  note_window_exposed(window.presentation);
  const PresentationSteps steps = window.present();
  EXPECT_TRUE(steps.draw);
  EXPECT_FALSE(steps.new_texture);
  EXPECT_EQ(steps.placement.scale_x, 1);
  EXPECT_FALSE(window.present().draw) << "one expose, one drawing";
}

// While paused the window holds the frame it showed: newer frames are built, but it draws the held
// one only when it must (an expose, a reshape), and the newest once the pause ends.
TEST(PlanPresentation, WhilePausedOnlyAnExposeOrAReshapeDrawsTheHeldFrame) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  window.present();  // drawn again at its new size
  const auto held = [&window](bool built) {
    if (built) ++window.latest;
    return plan_presentation(window.presentation, FrameOnShow{640, 480, false, window.latest, true, window.now_ms});
  };
  EXPECT_FALSE(held(true).draw);
  EXPECT_FALSE(held(true).draw);
  note_window_exposed(window.presentation);
  PresentationSteps steps = held(false);
  EXPECT_TRUE(steps.draw);
  EXPECT_FALSE(steps.new_texture) << "the frame held, from its texture";
  window.reshaped(640, 480);
  EXPECT_TRUE(held(true).draw);
  EXPECT_FALSE(held(false).draw);
  steps = window.present_new();  // the pause is over
  EXPECT_TRUE(steps.draw && steps.new_texture);
}

TEST(PlanPresentation, AWindowSizedFromOutsideIsAskedBackOnceThenScaledToFitWhileTheManagerKeepsIt) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  window.reshaped(1920, 1041);  // maximised, or tiled
  PresentationSteps steps = window.present();
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480}));
  EXPECT_EQ(steps.fix_size, (WindowSize{640, 480}));
  EXPECT_EQ(steps.placement.left, 266) << "meanwhile scaled to fit, aspect kept, centred";
  EXPECT_EQ(steps.placement.bottom, 1040);
  EXPECT_TRUE(size_awaited(window.presentation));

  // Not granted: a reshape of another size is no answer, and the request is not repeated meanwhile.
  window.reshaped(1916, 1040);
  window.now_ms += timeout_ms - 1;
  steps = window.present_new();
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_TRUE(size_awaited(window.presentation));
  window.now_ms += 1;
  steps = window.present();
  EXPECT_TRUE(steps.draw) << "the refusal is a change";
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_TRUE((window.presentation.size_state == SizeState{SizeRefused{{640, 480}, {1916, 1040}}})) << "refused";
  EXPECT_EQ(steps.placement.right - steps.placement.left + 1, 1386);
  window.now_ms += 10 * timeout_ms;
  EXPECT_FALSE(window.present_new().ask_window_size) << "not asked again while the window keeps that size";

  // The manager lets go of the window (made floating, unmaximised): it is asked for the frame's size again.
  window.reshaped(800, 700);
  EXPECT_EQ(window.present().ask_window_size, (WindowSize{640, 480}));
  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_FALSE(size_awaited(window.presentation));
  EXPECT_EQ(steps.placement.scale_x, 1);
  EXPECT_EQ(steps.placement.right, 639);
}

TEST(PlanPresentation, FullScreenGoesOnWhenTheManagerRefusesTheWindowsSize) {
  Window window;
  window.present_new();         // asks for 640 x 480
  window.reshaped(1916, 1040);  // tiled instead
  cycle_fullscreen(window.presentation, window.cache);
  window.now_ms += timeout_ms - 1;
  EXPECT_EQ(window.present().fullscreen_change, FullscreenChange::none) << "still waiting for the size";
  window.now_ms += 1;
  EXPECT_EQ(window.present().fullscreen_change, FullscreenChange::none) << "its first picture comes first";
  const PresentationSteps steps = window.present();
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::enter);
  EXPECT_EQ(window.presentation.fullscreen_mode, stretched);
  EXPECT_EQ(steps.placement.right, 1915) << "stretched over the window it has";
  EXPECT_EQ(steps.placement.letterbox, Letterbox::none);
}

TEST(PlanPresentation, LeavingFullScreenPutsTheWindowBackWhereItWasOnceItHasItsSize) {
  Window window;
  window.present_new();
  window.reshaped(640, 480);
  window.present();
  cycle_fullscreen(window.presentation, window.cache);
  PresentationSteps steps = window.present();
  ASSERT_EQ(steps.fullscreen_change, FullscreenChange::enter);
  EXPECT_TRUE(steps.note_place) << "where the window is, before full screen moves it";
  note_window_place(window.presentation, WindowPlace{100, 200});
  window.reshaped(1920, 1080);
  window.present();
  for (int press = 0; press < 4; ++press) cycle_fullscreen(window.presentation, window.cache);
  steps = window.present();
  ASSERT_EQ(steps.fullscreen_change, FullscreenChange::leave);
  EXPECT_EQ(steps.fix_size, (WindowSize{640, 480}));
  EXPECT_FALSE(steps.restore_place) << "not before the window has its size again";
  window.reshaped(1920, 1080);  // the manager's own configure on the way
  EXPECT_FALSE(window.present().restore_place);
  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_EQ(steps.restore_place, (WindowPlace{100, 200}));
  EXPECT_TRUE(steps.keep_window_on_screen);
  window.reshaped(640, 480);
  EXPECT_FALSE(window.present().restore_place) << "once";
}

// Full screen made by a manager is undone by it, and the size it gives back is awaited before any is
// asked for: the one before full screen, with its place put back; or one of its own (a tiling
// layout's), taken as it is, place and all; or none within the time a size request has. A window
// that was tiled before gets its tile back as it had it, the frame's size not asked for again: asked
// while the manager still leaves full screen, it would be answered with full screen's size.
TEST(PlanPresentation, AManagerThatEndedFullScreenGivesTheSizeBackAndATileIsTaken) {
  struct Case {
    const char* name;
    std::optional<WindowSize> tiled_before;  // none: at its own size before full screen
    std::optional<WindowSize> given_back;    // none: nothing comes
    bool place_restored;
    bool frame_size_asked;
  };
  const Case cases[] = {
      {"the size before", std::nullopt, WindowSize{640, 480}, true, false},
      {"a tile", std::nullopt, WindowSize{1916, 1053}, false, false},
      {"nothing", std::nullopt, std::nullopt, true, true},
      {"its tile again", WindowSize{1916, 1053}, WindowSize{1916, 1053}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.present_new();
    if (c.tiled_before) {
      window.reshaped(c.tiled_before->width, c.tiled_before->height);
      window.now_ms += timeout_ms;
      window.present();
      ASSERT_TRUE((window.presentation.size_state == SizeState{SizeRefused{{640, 480}, *c.tiled_before}}));
    } else {
      window.reshaped(640, 480);
    }
    window.present();
    window.present();
    cycle_fullscreen(window.presentation, window.cache);
    ASSERT_EQ(window.present().fullscreen_change, FullscreenChange::enter);
    note_full_screen_filled(window.presentation, "screen", true);  // as the manager was asked
    note_window_place(window.presentation, WindowPlace{100, 200});
    window.reshaped(1920, 1080);
    window.present();
    for (int press = 0; press < 4; ++press) cycle_fullscreen(window.presentation, window.cache);
    PresentationSteps steps = window.present();
    ASSERT_EQ(steps.fullscreen_change, FullscreenChange::leave);
    EXPECT_FALSE(steps.ask_window_size) << "the manager's own size comes first";
    EXPECT_EQ(steps.fix_size, (WindowSize{640, 480}));
    EXPECT_FALSE(steps.show_frame);
    steps = window.present_new();
    EXPECT_FALSE(steps.ask_window_size || steps.restore_place || steps.show_frame) << "still awaited";
    if (c.given_back) {
      window.reshaped(c.given_back->width, c.given_back->height);
    } else {
      window.now_ms += timeout_ms;
    }
    steps = window.present();
    EXPECT_EQ(steps.ask_window_size.has_value(), c.frame_size_asked);
    EXPECT_TRUE(steps.show_frame || c.frame_size_asked);
    if (c.frame_size_asked) {
      window.reshaped(640, 480);
      steps = window.present();
    }
    EXPECT_EQ(steps.restore_place.has_value(), c.place_restored);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(window.present_new().ask_window_size) << "and it stays so";
  }
}

// At a scale, the window opens at that many times the start-up screen, follows the board's screen at
// that scale with each board pixel a block never smoothed, and comes back to that size from full screen.
TEST(PlanPresentation, AScaledWindowFollowsTheFrameAtItsScaleAndComesBackToItFromFullScreen) {
  Window window;
  set_window_scale(window.presentation, 2);
  EXPECT_EQ(window.presentation.size_asked, (WindowSize{1280, 800})) << "the size the window opens at";
  PresentationSteps steps = window.present(true, false, 640, 400);
  EXPECT_FALSE(steps.ask_window_size) << "it has the start-up screen's size already";
  EXPECT_EQ(steps.placement.scale_x, 2);
  steps = window.present_new();
  EXPECT_EQ(steps.ask_window_size, (WindowSize{1280, 960}));
  EXPECT_EQ(steps.fix_size, (WindowSize{1280, 960})) << "the fixed-size hints at the scale";
  window.reshaped(1280, 960);
  steps = window.present();
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_EQ(steps.placement.left, 0);
  EXPECT_EQ(steps.placement.right, 1279);
  EXPECT_EQ(steps.placement.bottom, 959);
  EXPECT_EQ(steps.placement.scale_x, 2);
  EXPECT_EQ(steps.placement.scale_y, 2);
  EXPECT_EQ(steps.placement.letterbox, Letterbox::none);
  EXPECT_FALSE(steps.placement.smooth);

  for (int press = 0; press < 5; ++press) {
    cycle_fullscreen(window.presentation, window.cache);
    steps = window.present();
    if (steps.fullscreen_change == FullscreenChange::enter) {
      window.reshaped(1920, 1080);
      window.present();
    }
  }
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::leave);
  EXPECT_EQ(steps.ask_window_size, (WindowSize{1280, 960}));
  EXPECT_EQ(steps.fix_size, (WindowSize{1280, 960}));
}

TEST(FitWindowScale, TakesTheLargestScaleUpToTheAskedOneThatFitsTheScreen) {
  struct Case {
    std::int32_t asked;
    WindowSize screen;
    std::int32_t scale;
  };
  const Case cases[] = {
      {1, {1920, 1080}, 1}, {2, {1920, 1080}, 2}, {3, {1920, 1080}, 2}, {8, {1920, 1080}, 2},
      {3, {1920, 1440}, 3}, {2, {1279, 960}, 1},  {2, {1280, 959}, 1},  {2, {1280, 960}, 2},
      {4, {640, 480}, 1},   {2, {320, 200}, 1},   {8, {5120, 3840}, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_window_scale(c.asked, c.screen), c.scale)
        << c.asked << " on " << c.screen.width << " x " << c.screen.height;
}

// Started in full screen from the 640 x 400 start-up screen: leaving, the toolkit gives the window the
// size it had before, which is not the frame's any more; the frame's is asked for again.
TEST(PlanPresentation, AWindowGivenBackAnOlderSizeAsFullScreenEndsIsAskedForTheFramesSizeAgain) {
  Window window;
  start_in_full_screen(window.presentation, FullScreenStep{aspect_kept, false});
  window.reshaped(640, 400);  // the window opens
  PresentationSteps steps = window.present(true, false, 640, 400);
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::none) << "its first picture comes first";
  EXPECT_TRUE(steps.keep_window_on_screen) << "placed before it goes to full screen";
  steps = window.present(false, false, 640, 400);
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::enter);
  window.reshaped(1920, 1080);
  steps = window.present_new();  // the program's own screen, 640 x 480
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_EQ(steps.placement.left, 240);

  for (int press = 0; press < 2; ++press) cycle_fullscreen(window.presentation, window.cache);  // to the window
  steps = window.present();
  ASSERT_EQ(steps.fullscreen_change, FullscreenChange::leave);
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480}));
  window.reshaped(640, 400);  // as before full screen
  steps = window.present();
  EXPECT_EQ(steps.ask_window_size, (WindowSize{640, 480})) << "asked again";
  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_FALSE(steps.ask_window_size);
  EXPECT_FALSE(size_awaited(window.presentation));
  EXPECT_EQ(steps.placement.scale_x, 1);
  window.reshaped(700, 500);  // from outside, later: asked back as ever, once
  EXPECT_EQ(window.present().ask_window_size, (WindowSize{640, 480}));
}

TEST(PlaceOnScreen, KeepsTheWholeClientAreaOnTheScreen) {
  struct Case {
    WindowPlace from;
    WindowSize window;
    WindowPlace expected;
  };
  const WindowSize screen{1920, 1080};
  const Case cases[] = {
      {{100, 200}, {640, 480}, {100, 200}},    // already on the screen
      {{-27, -6}, {640, 480}, {0, 0}},         // off the top-left corner
      {{1280, 600}, {640, 480}, {1280, 600}},  // touching the bottom-right corner
      {{1281, 601}, {640, 480}, {1280, 600}},  // one pixel over it
      {{50, 50}, {2000, 1200}, {0, 0}},        // larger than the screen: the top-left corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.y);
    EXPECT_EQ(place_on_screen(c.from, c.window, screen), c.expected);
  }
}

// Without a window manager the window goes at once where the board lies wholly on the screen: a place
// -geometry asks for, as near as the screen allows, with X's meaning of a negative offset; an
// unasked place only when it lies off the screen.
TEST(PlaceOnScreen, AtTheStartWithoutAManagerTheBoardLiesWhollyOnTheScreen) {
  constexpr WindowSize opened{640, 400}, board{640, 480}, screen{1920, 1080};
  struct Case {
    std::optional<AskedPlace> asked;
    WindowPlace now;
    WindowSize board;
    std::optional<WindowPlace> expected;
  };
  const Case cases[] = {
      {AskedPlace{0, 0, true, true}, {1920, 1080}, board, WindowPlace{1280, 600}},  // -0-0: bottom-right corner
      {AskedPlace{0, 0, false, true}, {0, 1080}, board, WindowPlace{0, 600}},       // +0-0
      {AskedPlace{-100, -100, true, true}, {1820, 980}, board, WindowPlace{1180, 500}},
      {AskedPlace{2000, 2000, false, false}, {2000, 2000}, board, WindowPlace{1280, 600}},
      {AskedPlace{99999, 99999, false, false}, {-31073, -31073}, board, WindowPlace{1280, 600}},
      {AskedPlace{10, 10, false, false}, {10, 10}, board, WindowPlace{10, 10}},
      {std::nullopt, {-1, -1}, board, WindowPlace{0, 0}},  // given no place, one row and column off
      {std::nullopt, {1500, 900}, board, WindowPlace{1280, 600}},
      {std::nullopt, {5000, 5000}, board, WindowPlace{1280, 600}},
      {std::nullopt, {100, 100}, board, std::nullopt},  // wholly on the screen: it stays
      {std::nullopt, {100, 650}, board, std::nullopt},  // so far; its first frame brings it on
      {AskedPlace{0, 0, true, true}, {0, 0}, WindowSize{2560, 1920}, WindowPlace{0, 0}},  // larger than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now.x << ", " << c.now.y);
    EXPECT_EQ(start_place(c.asked, c.now, opened, c.board, screen), c.expected);
  }
}

TEST(PlanPresentation, FullScreenWaitsForThePendingReshapeThenEntersAndLeaves) {
  Window window;
  window.present_new();  // asks for 640 x 480: a reshape is pending
  cycle_fullscreen(window.presentation, window.cache);
  PresentationSteps steps = window.present_new();
  EXPECT_TRUE(steps.draw);
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::none) << "a reshape is still pending";
  EXPECT_FALSE(steps.ask_window_size) << "the size asked for is awaited";
  EXPECT_EQ(window.presentation.fullscreen_request, stretched);

  window.reshaped(640, 480);
  steps = window.present();
  EXPECT_EQ(steps.fullscreen_change, FullscreenChange::none) << "the window shows its first picture first";
  EXPECT_TRUE(steps.show_frame);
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
  EXPECT_TRUE(size_awaited(window.presentation));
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

// The whole-scale step stands outside the cycle: Alt+Enter goes on from it to the window, and from
// there round the four steps as ever.
TEST(CycleFullscreen, FromTheWholeScaleStepTheNextIsTheWindow) {
  Presentation presentation;
  FrameCache cache;
  start_in_full_screen(presentation, FullScreenStep{integer, false});
  EXPECT_EQ(presentation.fullscreen_request, integer);
  presentation.fullscreen_mode = integer;
  presentation.fullscreen_request.reset();
  cycle_fullscreen(presentation, cache);
  EXPECT_EQ(presentation.fullscreen_request, windowed);
  presentation.fullscreen_mode = windowed;
  presentation.fullscreen_request.reset();
  cycle_fullscreen(presentation, cache);
  EXPECT_EQ(presentation.fullscreen_request, stretched);
  EXPECT_FALSE(presentation.fullscreen_smooth);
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

TEST(WindowReshape, RecordsTheSizeAndEndsThePendingRequestOnlyWithTheSizeAskedFor) {
  Presentation presentation;
  EXPECT_TRUE(size_awaited(presentation));  // the window opens at 640 x 400
  note_window_reshape(presentation, 640, 480);
  EXPECT_EQ(presentation.window_width, 640);
  EXPECT_EQ(presentation.window_height, 480);
  EXPECT_TRUE(presentation.reshape_seen);
  EXPECT_TRUE(size_awaited(presentation));
  note_window_reshape(presentation, 640, 400);
  EXPECT_FALSE(size_awaited(presentation));
}

// Saving power, the window thread sleeps until a presentation is due: none before the first frame or
// while nothing waits; a picture owed at the display's pace; a size request or a size given back when
// it times out; a full-screen change once the window has its size and has shown a picture.
TEST(NextPresentationDue, OnlyWhatWaitsOnTheClockWakesTheWindow) {
  Window window;
  window.presentation.expose_seen = true;
  EXPECT_EQ(next_presentation_due(window.presentation, false, 1000), std::nullopt) << "no frame yet";
  window.now_ms = 1000;
  window.present_new();  // asks for the board's size
  EXPECT_EQ(next_presentation_due(window.presentation, true, 1100), 1500) << "the request's timeout";
  window.reshaped(640, 480);
  window.now_ms = 1200;
  window.present();
  EXPECT_EQ(next_presentation_due(window.presentation, true, 1200), 1216) << "the picture is drawn again";
  window.present();
  EXPECT_EQ(next_presentation_due(window.presentation, true, 1232), std::nullopt) << "nothing waits";

  cycle_fullscreen(window.presentation, window.cache);
  EXPECT_EQ(next_presentation_due(window.presentation, true, 1300), 1316) << "full screen can go ahead";
  window.presentation.size_state = SizeAwaited{1250};
  EXPECT_EQ(next_presentation_due(window.presentation, true, 1300), 1750) << "full screen awaits the size";
  window.presentation = Presentation{};
  window.presentation.size_state = RestoreAwaited{2000};
  EXPECT_EQ(next_presentation_due(window.presentation, true, 2100), 2500) << "the size a manager gives back";
  EXPECT_EQ(next_presentation_due(window.presentation, true, 2600), 2616) << "late: at the pace, never at once";
  // Two things wait: the sooner one wakes the window.
  window.presentation.expose_seen = true;
  EXPECT_EQ(next_presentation_due(window.presentation, true, 2100), 2116) << "an expose beside a restore's timeout";
  window.presentation.expose_seen = false;
  window.presentation.size_state = SizeAwaited{2000};
  window.presentation.reshape_seen = true;
  EXPECT_EQ(next_presentation_due(window.presentation, true, 2100), 2116) << "a reshape beside a request's timeout";
}

}  // namespace
