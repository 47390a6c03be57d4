// Which monitor a choice names, which one the window opens on and fills, and the scale that fits one.

#include "host/monitors.h"

#include <gtest/gtest.h>

#include "host/presentation.h"

namespace {

// Two monitors side by side, as `xrandr --setmonitor` makes them, the right one primary.
const std::vector<Monitor> two = {
    {"left", {0, 0, 1920, 1080}, false},
    {"right", {1920, 0, 1280, 1024}, true},
};
// One above the other with unequal widths: the upper monitor holds rows 0 to 1079, the lower one
// rows 1080 to 2103 but only columns 0 to 1279, so a point further right in those rows lies on
// neither.
const std::vector<Monitor> stacked = {{"top", {0, 0, 1920, 1080}}, {"bottom", {0, 1080, 1280, 1024}}};

TEST(Monitors, AChoiceIsANameOrElseANumberFromZeroAsXrandrCountsThem) {
  // The first monitor is named with a digit on purpose: "2" must find it at index 0 by name,
  // though as a number it would be past the end of a list of two.
  const std::vector<Monitor> named_two = {{"2", {0, 0, 800, 600}, false}, {"DP-1", {800, 0, 800, 600}, false}};
  struct Case {
    // A reference, so the list a case names has to outlive the table; named_two is declared before
    // it for that reason.
    const std::vector<Monitor>& monitors;
    const char* choice;
    // Empty when the choice matches neither a name nor a number in range.
    std::optional<std::size_t> found;
  };
  // A number counts only as the list writes it: "00" and "01" find nothing, although 0 and 1 are
  // both there. Names are matched with their case, so "Left" is not "left". 99999999999 does not
  // fit in 32 bits and must find nothing rather than wrap round to some index.
  const Case cases[] = {
      {two, "left", 0},    {two, "right", 1},   {two, "0", 0},          {two, "1", 1},     {two, "2", {}},
      {two, "00", {}},     {two, "01", {}},     {two, "", {}},          {two, "Left", {}}, {two, "99999999999", {}},
      {named_two, "2", 0}, {named_two, "1", 1}, {named_two, "DP-1", 1}, {two, "-1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_monitor(c.monitors, c.choice), c.found) << c.choice;
  EXPECT_EQ(monitor_list_text(two), "the monitors are 0 \"left\" 1920x1080+0+0, 1 \"right\" 1280x1024+1920+0");
}

TEST(Monitors, APointIsOnTheMonitorThatHoldsItOrElseTheNearest) {
  // An area holds its first column and row but not the one at x + width or y + height: 1919 is the
  // left monitor's last column and 1920 the right one's first.
  EXPECT_EQ(monitor_holding(two, 0, 0), 0u);
  EXPECT_EQ(monitor_holding(two, 1919, 1079), 0u);
  EXPECT_EQ(monitor_holding(two, 1920, 0), 1u);
  // The right monitor ends at row 1023, 27 rows above the point; the left one ends at column 1919,
  // 581 columns away.
  EXPECT_EQ(monitor_holding(two, 2500, 1050), 1u) << "below the shorter monitor, nearest to it";
  EXPECT_EQ(monitor_holding(two, -50, 500), 0u);
  // With no monitors the answer is still 0, so a caller must not take the index as proof that
  // there is an entry to read.
  EXPECT_EQ(monitor_holding({}, 10, 10), 0u);
  EXPECT_EQ(monitor_holding(stacked, 100, 1079), 0u);
  EXPECT_EQ(monitor_holding(stacked, 100, 1080), 1u);
  // The point is 671 columns right of the lower monitor, but 921 rows below the upper one, whose
  // side it passes by only 31 columns.
  EXPECT_EQ(monitor_holding(stacked, 1950, 2000), 1u) << "beside the lower monitor, nearer it than the upper";

  // Each call gives the weaker sources a different answer, so the order shows: the point at 2000
  // is on the right monitor and loses to the choice, then the point at 10 beats the primary, which
  // is the right one.
  EXPECT_EQ(opening_monitor(two, 0, ScreenPoint{2000, 0}), 0u) << "the one chosen first";
  EXPECT_EQ(opening_monitor(two, std::nullopt, ScreenPoint{10, 10}), 0u) << "then the place asked for";
  EXPECT_EQ(opening_monitor(two, std::nullopt, std::nullopt), 1u) << "then the primary one";
  // Half the room left over on each axis, added to the monitor's own corner: (1280 - 640) / 2 =
  // 320 and (1024 - 480) / 2 = 272.
  EXPECT_EQ(centred_on(two[1].area, 640, 480), (ScreenPoint{1920 + 320, 272}));

  // Full screen: the monitor chosen while it is there, else the one under the window's centre.
  EXPECT_EQ(full_screen_monitor(two, "right", {100, 100, 640, 480}), 1u);
  // A name that is not listed counts as no choice: the window's centre is at 100 + 320 = 420, on
  // the left monitor.
  EXPECT_EQ(full_screen_monitor(two, "gone", {100, 100, 640, 480}), 0u);
  EXPECT_EQ(full_screen_monitor(two, std::nullopt, {1700, 100, 640, 480}), 1u) << "its centre at 2020";
  EXPECT_EQ(full_screen_monitor(two, std::nullopt, {1500, 100, 640, 480}), 0u) << "its centre at 1820";
  // One above the other: the centre's height is the window's own.
  EXPECT_EQ(full_screen_monitor(stacked, std::nullopt, {100, 800, 640, 480}), 0u) << "its centre at 1040";
  EXPECT_EQ(full_screen_monitor(stacked, std::nullopt, {100, 900, 640, 480}), 1u) << "its centre at 1140";
  // With no home chosen, the monitor filled before is looked up by name, and index 0 is taken when
  // that name is no longer listed.
  EXPECT_EQ(refilled_monitor(two, std::nullopt, "right"), 1u);
  EXPECT_EQ(refilled_monitor(two, std::nullopt, "unplugged"), 0u);
}

TEST(Monitors, TheScaleThatFitsIsTheLargestWholeOneOfTheBoardsScreen) {
  struct Case {
    ScreenArea area;
    std::int32_t scale;
  };
  // The smaller of width / 640 and height / 480, rounded down and held between 1 and 8. 1920 x
  // 1080 gives 3 and 2, so 2; 320 x 200 would give 0 and takes 1; 15360 x 8640 gives 24 and 18 and
  // takes 8.
  const Case cases[] = {
      {{0, 0, 1280, 1024}, 2}, {{0, 0, 3840, 2160}, 4}, {{0, 0, 1920, 1080}, 2}, {{0, 0, 1279, 1024}, 1},
      {{0, 0, 640, 480}, 1},   {{0, 0, 320, 200}, 1},   {{0, 0, 7680, 4320}, 8}, {{0, 0, 15360, 8640}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(scale_to_fit(c.area), c.scale) << c.area.width << " x " << c.area.height;
  // A monitor within a manager's work area, less its panels.
  EXPECT_EQ(overlap(ScreenArea{1920, 0, 1280, 1024}, ScreenArea{0, 30, 3200, 994}), (ScreenArea{1920, 30, 1280, 994}));
  // Areas that do not meet give the empty area, not one with a negative width.
  EXPECT_EQ(overlap(ScreenArea{0, 0, 100, 100}, ScreenArea{200, 0, 10, 10}), ScreenArea{});
}

// Monitors as the board uses them: cut to the screen, where a screen made smaller leaves RandR
// listing one beyond it, and one wholly outside gone.
TEST(Monitors, MonitorsAreCutToTheScreenAndOneWhollyOutsideIsGone) {
  const Monitor left{"left", {0, 0, 1920, 1080}, true}, right{"right", {1920, 0, 1920, 1080}, false};
  struct Case {
    const char* name;
    ScreenLayout listed;
    std::vector<Monitor> used;
  };
  // At 2500 x 1000 the right monitor keeps 2500 - 1920 = 580 columns and both lose 80 rows. When
  // nothing is listed or nothing is left, one primary monitor called "screen" covers the whole
  // screen, so the list used has an entry in every case here.
  const Case cases[] = {
      {"both on the screen", {3840, 1080, {left, right}}, {left, right}},
      {"the screen made 1920 x 1080", {1920, 1080, {left, right}}, {left}},
      {"one cut by a narrower screen",
       {2500, 1000, {left, right}},
       {{"left", {0, 0, 1920, 1000}, true}, {"right", {1920, 0, 580, 1000}, false}}},
      {"none listed", {800, 600, {}}, {{"screen", {0, 0, 800, 600}, true}}},
      {"none left", {1920, 1080, {{"far", {4000, 0, 100, 100}, false}}}, {{"screen", {0, 0, 1920, 1080}, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_to_screen(c.listed).monitors, c.used) << c.name;
}

// Full screen fills its home while it is there, with or without a manager, else the monitor it
// filled, else the first; the window, with no manager to place it, takes the scale that still fits,
// saying so only when --scale asked for more, or is only brought onto the screen.
TEST(Monitors, AChangedDisplayIsFilledAgainOrFitWithTheScaleThatStillFits) {
  const std::vector<Monitor> left_only{two[0]};
  struct FillCase {
    const char* name;
    std::vector<Monitor> monitors;
    // Taken as a choice is elsewhere, by name or by number: "1" below is the right monitor.
    std::optional<std::string> home;
    std::string filled;
    ManagerSeen manager;
    // The index of the monitor to fill, or empty when the window is to be left alone.
    std::optional<std::size_t> refill;
    // The default covers neither monitor, so a case that leaves it out cannot be passed over as
    // already filled.
    ScreenArea window{0, 0, 200, 200};
  };
  // A window that already covers its monitor is left alone while the manager runs, but filled
  // again once the manager has gone, even at the very same area.
  const FillCase fill_cases[] = {
      {"its own is there", two, std::nullopt, "right", ManagerSeen::none, 1},
      {"its own has gone", left_only, std::nullopt, "right", ManagerSeen::none, 0},
      {"its home is back", two, "right", "left", ManagerSeen::none, 1},
      {"its home by number is back", two, "1", "left", ManagerSeen::running, 1},
      {"its home is not there", left_only, "right", "left", ManagerSeen::running, 0},
      {"the manager has gone", two, std::nullopt, "right", ManagerSeen::gone, 1, two[1].area},
      {"the manager's full screen covers it", two, std::nullopt, "right", ManagerSeen::running, std::nullopt,
       two[1].area},
      {"the manager's full screen lies elsewhere", two, std::nullopt, "right", ManagerSeen::running, 1, two[0].area},
  };
  for (const FillCase& c : fill_cases) {
    Presentation full;
    full.fullscreen_mode = FullscreenMode::aspect_kept;
    // The last argument says that a manager was asked to make the full screen, which holds for one
    // since gone as well as for one still running.
    note_full_screen_filled(full, c.filled, c.manager != ManagerSeen::none);
    const ScreenChangeSteps steps =
        plan_screen_change(full, ScreenLayout{3200, 1080, c.monitors}, c.window, {c.home, 1, false}, c.manager);
    EXPECT_EQ(steps.refill, c.refill) << c.name;
  }

  const ScreenLayout small{1920, 1080, {{"screen", {0, 0, 1920, 1080}, true}}};
  const ScreenLayout large{3840, 2160, {{"screen", {0, 0, 3840, 2160}, true}}};
  Presentation scaled;
  scaled.window_scale = 4;
  // Scale 4 needs 2560 x 1920; 1920 x 1080 has room for 1280 x 960, so 2. The window reaches row
  // 920 + 480 = 1400, past the bottom edge, yet only the new scale is planned, not a separate
  // move.
  ScreenChangeSteps steps =
      plan_screen_change(scaled, small, {960, 920, 640, 480}, {std::nullopt, 4, false}, ManagerSeen::none);
  EXPECT_FALSE(steps.refill);
  EXPECT_EQ(steps.new_scale, 2);
  EXPECT_TRUE(steps.say_scale);
  EXPECT_FALSE(steps.bring_on_screen);
  steps = plan_screen_change(scaled, small, {960, 920, 640, 480}, {std::nullopt, 4, false}, ManagerSeen::running);
  EXPECT_FALSE(steps.new_scale || steps.bring_on_screen || steps.refill) << "a manager places the window itself";
  // Set by hand, as if the step to scale 2 had been carried out, so that the larger screen has a
  // scale to give back.
  scaled.window_scale = 2;
  steps = plan_screen_change(scaled, large, {320, 240, 640, 480}, {std::nullopt, 4, false}, ManagerSeen::none);
  EXPECT_EQ(steps.new_scale, 4) << "its own scale again";
  EXPECT_FALSE(steps.say_scale);
  // The scale asked for is the one in force, so it stays. The window lies wholly on the screen,
  // yet the manager's going is enough to plan the move.
  steps = plan_screen_change(scaled, large, {320, 240, 640, 480}, {std::nullopt, 2, false}, ManagerSeen::gone);
  EXPECT_FALSE(steps.new_scale);
  EXPECT_TRUE(steps.bring_on_screen) << "the manager that placed it has gone";
  // The last member is auto and overrides the 1 beside it: 2160 / 480 rounds down to 4.
  steps = plan_screen_change(scaled, large, {320, 240, 640, 480}, {std::nullopt, 1, true}, ManagerSeen::none);
  EXPECT_EQ(steps.new_scale, 4) << "auto: the largest for its monitor";
  EXPECT_FALSE(steps.say_scale);
}

// A refill through a manager is looked at after the time a size request has: asked again, the state
// taken off first, while the window does not cover the monitor, at most twice; the watch ends once it
// does, or the monitor has gone.
TEST(Monitors, ARefillThroughAManagerIsAskedAgainUntilTheWindowCoversTheMonitor) {
  RefillWatch watch;
  EXPECT_EQ(look_at_refill(watch, {}, two, 0), std::nullopt) << "nothing watched";
  watch_refill(watch, "right", 1000);
  // It lies across both monitors, from column 1845 to 2484: touching the monitor, or having its
  // centre there, does not count as covering it.
  const ScreenArea elsewhere{1845, 309, 640, 480};
  EXPECT_EQ(look_at_refill(watch, elsewhere, two, 1499), std::nullopt) << "not due";
  // The result is the index of the monitor to ask for again. Each look is due 500 ms after the
  // start or the last request: 1500, then 2000.
  EXPECT_EQ(look_at_refill(watch, elsewhere, two, 1500), 1u);
  EXPECT_EQ(look_at_refill(watch, elsewhere, two, 1999), std::nullopt);
  EXPECT_EQ(look_at_refill(watch, elsewhere, two, 2000), 1u);
  EXPECT_EQ(look_at_refill(watch, elsewhere, two, 2500), std::nullopt) << "asked enough";
  // -1 means that no look is due; each way a watch can end leaves it so.
  EXPECT_EQ(watch.look_at_ms, -1);

  watch_refill(watch, "right", 0);
  EXPECT_EQ(look_at_refill(watch, two[1].area, two, 500), std::nullopt) << "it covers the monitor";
  EXPECT_EQ(watch.look_at_ms, -1);
  watch_refill(watch, "right", 0);
  // The window still does not cover the monitor's old area, so only the missing name can end this
  // watch.
  EXPECT_EQ(look_at_refill(watch, elsewhere, {two[0]}, 500), std::nullopt) << "the monitor has gone";
  EXPECT_EQ(watch.look_at_ms, -1);
}

// The start's choices: the opening monitor, the scale, where it opens, and the lines that say what was
// not kept.
TEST(Monitors, TheWindowsStartIsPlannedFromTheChoicesAndTheScreen) {
  const ScreenLayout wide{3200, 1080, two};
  const ScreenLayout small{600, 400, {{"screen", {0, 0, 600, 400}, true}}};
  struct Case {
    const char* name;
    ScreenLayout layout;
    // The part of the screen a manager leaves free of panels; empty when none is known.
    std::optional<ScreenArea> work_area;
    WindowChoices choices;
    std::optional<AskedPlace> asked;
    std::optional<FullscreenMode> mode;
    std::int32_t scale;
    // Set only where a monitor was chosen; otherwise the start names no position of its own.
    std::optional<ScreenPoint> position;
    std::vector<std::string> said;
  };
  // Scale 2 needs 1280 x 960. Under the 30-row panel the primary keeps 1280 x 994 and takes 2; cut
  // to 954 rows it takes 1. On "0" at scale 2 the window goes to (1920 - 1280) / 2 = 320 and (1080
  // - 960) / 2 = 60. A line is said only when a request could not be met, so auto settling on 1
  // under the panel says nothing.
  const Case cases[] = {
      {"nothing asked", wide, std::nullopt, {}, std::nullopt, std::nullopt, 1, std::nullopt, {}},
      {"a monitor by name",
       wide,
       std::nullopt,
       {"right", 1, false},
       std::nullopt,
       std::nullopt,
       1,
       ScreenPoint{2240, 272},
       {}},
      {"a monitor by number, scale 2",
       wide,
       std::nullopt,
       {"0", 2, false},
       std::nullopt,
       std::nullopt,
       2,
       ScreenPoint{320, 60},
       {}},
      {"auto on the primary, less the panel",
       wide,
       ScreenArea{0, 30, 3200, 1050},
       {std::nullopt, 1, true},
       std::nullopt,
       std::nullopt,
       2,
       std::nullopt,
       {}},
      {"auto under a panel that leaves less than twice the board's height",
       wide,
       ScreenArea{0, 0, 3200, 954},
       {std::nullopt, 1, true},
       std::nullopt,
       std::nullopt,
       1,
       std::nullopt,
       {}},
      {"auto where -geometry asks",
       wide,
       std::nullopt,
       {std::nullopt, 1, true},
       AskedPlace{100, 100},
       std::nullopt,
       2,
       std::nullopt,
       {}},
      {"too large a scale",
       wide,
       std::nullopt,
       {std::nullopt, 3, false},
       std::nullopt,
       std::nullopt,
       2,
       std::nullopt,
       {"the screen of 3200 x 1080 is too small for --scale 3; the window takes scale 2"}},
      {"auto on a small screen",
       small,
       std::nullopt,
       {std::nullopt, 1, true},
       std::nullopt,
       std::nullopt,
       1,
       std::nullopt,
       {"--scale auto: the room of 600 x 400 on monitor \"screen\" is smaller than the board's 640 x 480; the "
        "window takes scale 1"}},
      {"integer on a small screen",
       small,
       std::nullopt,
       {},
       std::nullopt,
       FullscreenMode::integer,
       1,
       std::nullopt,
       {"--full-screen=integer: monitor \"screen\" of 600 x 400 is smaller than the board's 640 x 480; full "
        "screen keeps the board's aspect instead"}},
      {"integer on a large one", wide, std::nullopt, {}, std::nullopt, FullscreenMode::integer, 1, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowStart start = plan_window_start(c.layout, c.work_area, c.choices, c.asked, c.mode);
    EXPECT_EQ(start.scale, c.scale);
    EXPECT_EQ(start.position, c.position);
    EXPECT_EQ(start.said, c.said);
    // A window opened on a monitor chosen keeps to that place.
    const std::optional<AskedPlace> kept =
        c.position ? std::optional<AskedPlace>(AskedPlace{c.position->x, c.position->y, false, false}) : c.asked;
    // The false flags make both offsets count from the left and top edges, so the planned position
    // passes on as an ordinary place asked for.
    EXPECT_EQ(start.asked_place, kept);
  }
}

}  // namespace
