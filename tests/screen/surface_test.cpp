/*
 * Drives the surface through its mode, palette, clear and error calls, then reads the result back
 * from the pixels, the palette, the cursor and the error flags. Tests on the GraphicsScreen
 * fixture start in mode 12 with a black picture, the default palette and the cursor at row 1,
 * column 1. The calls return no status: a refused one shows only in flags.pending_error. A pending
 * error also stops the operations that follow, so a test that provokes one either ends there or
 * takes a new screen for each case.
 */
#include "screen/surface.h"

#include <gtest/gtest.h>

#include <cmath>

#include "screen/box.h"
#include "screen/text_print.h"
#include "tests/support/surface_picture.h"

namespace {

using test_support::all_pixels;

// Loads the sixteen atomic slots one after the other into a plain array that EXPECT_EQ can compare
// whole. The copy is one consistent state only while no other thread sets the palette.
std::array<PaletteEntry, 16> palette_of(const Surface& surface) {
  std::array<PaletteEntry, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = surface.palette[i].load();
  return palette;
}

TEST(ScreenStart, IsTheTextScreenOf640By400) {
  HostFlags flags;
  Screen screen{flags};
  EXPECT_EQ(screen.surface->mode, startup_text_mode);
  EXPECT_EQ(screen.surface->width, 640);
  EXPECT_EQ(screen.surface->height, 400);
  EXPECT_EQ(screen.visible.load(), screen.surface.get());
}

TEST_F(GraphicsScreen, NewSurfaceHasTheInitialValues) {
  const Surface& s = surface();
  EXPECT_EQ(s.mode, 12);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.bits_per_pixel, 4);
  EXPECT_EQ(s.colour_mask, 15u);
  EXPECT_EQ(s.cell_width, 8);
  EXPECT_EQ(s.cell_height, 16);
  EXPECT_EQ(s.text_columns, 80);
  EXPECT_EQ(s.text_rows, 30);
  // The scroll region ends one row above the last of the 30 text rows, so row 30 stays put when
  // the text scrolls.
  EXPECT_EQ(s.top_row, 1);
  EXPECT_EQ(s.bottom_row, 29);
  EXPECT_EQ(s.cursor.row, 1);
  EXPECT_EQ(s.cursor.column, 1);
  EXPECT_EQ(s.cursor.foreground, 15u);
  EXPECT_EQ(s.cursor.background, 0u);
  EXPECT_EQ(s.cursor.wrap_pending, 0);
  EXPECT_EQ(s.view.left, 0);
  EXPECT_EQ(s.view.top, 0);
  EXPECT_EQ(s.view.right, 639);
  EXPECT_EQ(s.view.bottom, 479);
  EXPECT_EQ(palette_of(s), default_palette);
  EXPECT_EQ(all_pixels(s), std::vector<std::uint8_t>(640 * 480, 0));
  EXPECT_EQ(screen.visible.load(), &s);
  EXPECT_EQ(default_palette[6], 0xAA5500u);
}

// Asking for the mode already in force must change nothing, so the cursor, a box and a palette
// slot are first moved away from their initial values. The address check shows that no equal copy
// was put in the surface's place.
TEST_F(GraphicsScreen, SecondModeCallKeepsTheSurface) {
  locate_cursor(screen, 4, 7);
  draw_box(screen, 0, 0, 9, 9, 3, draw_mode_filled);
  set_palette(screen, 1, 0x3F);
  const Surface* before = &surface();
  const auto pixels = all_pixels(surface());
  set_screen_mode(screen, graphics_mode);
  EXPECT_EQ(&surface(), before);
  EXPECT_EQ(all_pixels(surface()), pixels);
  // The low byte of a colour is the red level: 0x3F is red 63 of 63, green 0, blue 0.
  EXPECT_EQ(surface().palette[1].load(), rgb(255, 0, 0));
  EXPECT_EQ(surface().cursor.row, 4);
  EXPECT_EQ(surface().cursor.column, 7);
}

TEST_F(GraphicsScreen, OtherModesAreRefused) {
  set_screen_mode(screen, 13);
  EXPECT_EQ(flags.pending_error.load(), 5u);
  EXPECT_EQ(surface().mode, 12);
}

TEST(Level6To8, MatchesTheRoundedScaleForEveryLevel) {
  const struct {
    std::uint32_t level, widened;
  } table[] = {{0, 0},    {1, 4},    {15, 60},  {16, 65},  {22, 89},  {26, 105}, {31, 125},
               {32, 130}, {40, 162}, {43, 174}, {48, 195}, {62, 251}, {63, 255}};
  // The hand-picked rows pin the values themselves, while the loop below compares all 64 levels
  // with the formula. Level 22 gives 89.397 - 0.5 = 88.897, which rounds to 89; level 63 gives
  // just under 255.5 and so stays at 255.
  for (const auto& row : table) EXPECT_EQ(level6_to_8(row.level), row.widened) << row.level;
  for (std::uint32_t l = 0; l < 64; ++l)
    EXPECT_EQ(level6_to_8(l), static_cast<std::uint32_t>(std::nearbyint(l * 4.0634918212890625 - 0.49999991059303284)));
}

TEST_F(GraphicsScreen, BoardPaletteCallsGiveTheirColours) {
  const struct {
    std::uint32_t slot, colour;
    PaletteEntry entry;
  } calls[] = {{2, 0, rgb(0, 0, 0)},
               {0, 4144959, rgb(255, 255, 255)},
               {11, 1709568, rgb(0, 89, 105)},
               {6, 10283, rgb(174, 162, 0)}};
  // A colour packs three 6-bit levels, red in the low byte, then green, then blue. 1709568 is
  // 0x1A1600: red 0, green 0x16 = 22, blue 0x1A = 26, which widen to 0, 89 and 105.
  for (const auto& call : calls) {
    set_palette(screen, call.slot, call.colour);
    EXPECT_EQ(surface().palette[call.slot].load(), call.entry) << "slot " << call.slot;
  }
  EXPECT_EQ(flags.pending_error.load(), 0u);
  // Without a slot and a colour the call restores the whole default palette.
  set_palette(screen);
  EXPECT_EQ(palette_of(surface()), default_palette);
}

// Pixels hold palette indices, not colours, so a new entry changes what index 0 looks like and
// leaves the stored bytes alone.
TEST_F(GraphicsScreen, PaletteChangeRecoloursNoPixel) {
  draw_box(screen, 0, 0, 15, 15, 0, draw_mode_filled);
  const auto pixels = all_pixels(surface());
  set_palette(screen, 0, 4144959);
  EXPECT_EQ(all_pixels(surface()), pixels);
  EXPECT_EQ(surface().palette[0].load(), rgb(255, 255, 255));
}

TEST(SetPaletteArguments, SlotKeepsItsLow8BitsAndBadArgumentsRaiseErrorFive) {
  const struct {
    std::uint32_t slot, colour;
    int changed_slot;  // -1: error 5 and nothing changes
  } cases[] = {{16, 0, -1},       {0, 64, -1},        {258, 0, 2},           {4294967295u, 0, -1},
               {5, 16777216, -1}, {15, 0x3F3F3F, 15}, {0x10F, 0x3F0000, 15}, {1, 0x40, -1},
               {1, 0x4000, -1},   {1, 0x400000, -1},  {16, 64, -1}};
  // The slot is cut to 8 bits before its range check: 258 is 0x102 and becomes slot 2, while
  // 4294967295 becomes 255 and is refused. In the colour each byte may be at most 63 and nothing
  // may stand above bit 23, so 0x40, 0x4000 and 0x400000 each fail on one level.
  for (const auto& c : cases) {
    // Each case needs its own screen, since the error left by a refused call would block the next
    // one.
    test_support::FreshGraphicsScreen fresh;
    auto& [flags, screen] = fresh;
    const auto before = palette_of(*screen.surface);
    set_palette(screen, c.slot, c.colour);
    auto expected = before;
    if (c.changed_slot >= 0) {
      expected[c.changed_slot] =
          rgb(level6_to_8(c.colour & 63), level6_to_8(c.colour >> 8 & 63), level6_to_8(c.colour >> 16 & 63));
    }
    EXPECT_EQ(palette_of(*screen.surface), expected) << "slot " << c.slot << " colour " << c.colour;
    EXPECT_EQ(flags.pending_error.load(), c.changed_slot >= 0 ? 0u : 5u) << "slot " << c.slot;
  }
}

TEST_F(GraphicsScreen, ClearScreenFillsWithTheBackgroundIndexOnly) {
  // Slot 0 is made white and the text background is 5, so a clear that used index 0 or reset the
  // palette would show up in the checks.
  set_palette(screen, 0, 4144959);
  set_text_color(screen, 3, 5);
  locate_cursor(screen, 12, 40);
  draw_box(screen, 10, 10, 50, 50, 9, draw_mode_filled);
  clear_screen(screen);
  EXPECT_EQ(all_pixels(surface()), std::vector<std::uint8_t>(640 * 480, 5));
  EXPECT_EQ(surface().cursor.row, 1);
  EXPECT_EQ(surface().cursor.column, 1);
  EXPECT_EQ(surface().cursor.foreground, 3u);
  EXPECT_EQ(surface().cursor.background, 5u);
  EXPECT_EQ(surface().palette[0].load(), rgb(255, 255, 255));
  EXPECT_EQ(surface().bottom_row, 29);
}

TEST(RaiseError, FirstErrorWinsAndCodesBelowOneBecomeFive) {
  HostFlags flags;
  raise_error(flags, 4);
  raise_error(flags, 5);
  EXPECT_EQ(flags.pending_error.load(), 4u);
  EXPECT_EQ(flags.event_pending.load(), 1);
  // Zero and negative codes cannot be stored as they are, because a pending_error of 0 means that
  // no error is pending.
  for (std::int32_t code : {0, -3}) {
    HostFlags other;
    raise_error(other, code);
    EXPECT_EQ(other.pending_error.load(), 5u);
  }
}

// Every screen operation returns at once while an error is pending: the surface, its palette and its
// cursor stay exactly as they were, and the pending error stays the first one.
TEST_F(GraphicsScreen, PendingErrorStopsEveryScreenOperation) {
  // Row 29 is the last of the scroll region. With a wrap pending there, a print that got through
  // would scroll the picture and show in the pixel comparison.
  locate_cursor(screen, 29, 75);
  print_text(screen, "abcdef", false);  // fills column 80: a wrap is pending
  raise_error(flags, 4);

  const auto pixels = all_pixels(surface());
  const auto palette = palette_of(surface());
  const TextCursor cursor = surface().cursor;

  // The list mixes valid calls with ones that would raise error 5 themselves, such as mode 13,
  // slot 99 and row 0. The code must still be 4 at the end.
  set_screen_mode(screen, 13);
  clear_screen(screen);
  set_palette(screen, 1, 0);
  set_palette(screen, 99, 0);
  set_palette(screen);
  locate_cursor(screen, 1, 1);
  locate_cursor(screen, 0, 0);
  set_text_color(screen, 4);
  set_text_color(screen, 4, 2);
  set_text_color(screen, 99);
  fit_to_line(screen, std::string(70, 'x'));
  print_text(screen, "x", true);
  print_text(screen, "", true);
  print_text(screen, "\x0c", false);
  draw_box(screen, 0, 0, 639, 479, 7, draw_mode_filled);
  draw_box(screen, 0, 0, 639, 479, 7, draw_mode_outline);

  EXPECT_EQ(all_pixels(surface()), pixels);
  EXPECT_EQ(palette_of(surface()), palette);
  EXPECT_EQ(surface().cursor.row, cursor.row);
  EXPECT_EQ(surface().cursor.column, cursor.column);
  EXPECT_EQ(surface().cursor.foreground, cursor.foreground);
  EXPECT_EQ(surface().cursor.wrap_pending, cursor.wrap_pending);
  EXPECT_EQ(flags.pending_error.load(), 4u);
}

TEST(PendingError, KeepsTheStartScreen) {
  HostFlags flags;
  Screen screen{flags};
  raise_error(flags, 5);
  set_screen_mode(screen, graphics_mode);
  EXPECT_EQ(screen.surface->mode, startup_text_mode);
}

}  // namespace
