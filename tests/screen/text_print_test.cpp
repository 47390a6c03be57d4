/*
 * Checks text output by comparing cells of the surface with pictures built from the font. Most of
 * it turns on the cursor: filling column 80 does not move it on but leaves a wrap pending, which
 * the next glyph or line end carries out. Rows 1 to 29 scroll and row 30 stands apart. Tests place
 * the cursor, print, then look at both the pixels and the cursor. The last test compares random
 * runs with a simple second printer that shares only the font with the code under test.
 */
#include "screen/text_print.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "screen/box.h"
#include "screen/font_8x16.h"
#include "tests/support/surface_picture.h"

namespace {

using test_support::all_pixels;
using test_support::cell_matches;
using test_support::glyph_picture;

class Printing : public GraphicsScreen {
 protected:
  // The code drawn in a cell, found by comparing it with every glyph in the cursor's colours.
  int glyph_in(int row, int column) {
    // The comparison uses the colours the cursor has now, so a test must not change them between
    // printing a cell and reading it back. Ink and paper must also differ, or every glyph would
    // look the same.
    const std::uint8_t ink = static_cast<std::uint8_t>(surface().cursor.foreground);
    const std::uint8_t paper = static_cast<std::uint8_t>(surface().cursor.background);
    const auto cell = test_support::picture_of(surface(), (column - 1) * 8, (row - 1) * 16, 8, 16);
    // Codes 0, 32 and 255 share one empty picture. Leaving out 0 and 255 makes a blank cell read
    // as a space.
    for (int code = 0; code < 256; ++code)
      if (code != 0 && code != 255 && glyph_picture(font_8x16[code], ink, paper) == cell) return code;
    return glyph_picture(font_8x16[0], ink, paper) == cell ? ' ' : -1;
  }
  std::string row_text(int row, int first, int last) {
    std::string text;
    for (int c = first; c <= last; ++c) {
      const int code = glyph_in(row, c);
      // A cell that matches no glyph, for instance one covered by a box of another colour, reads
      // as '?'.
      text += code < 0 ? '?' : static_cast<char>(code);
    }
    return text;
  }
  void expect_cursor(int row, int column, bool wrap_pending = false) {
    EXPECT_EQ(surface().cursor.row, row);
    EXPECT_EQ(surface().cursor.column, column);
    EXPECT_EQ(surface().cursor.wrap_pending, wrap_pending ? 1 : 0);
  }
  // Marks every text row 1 to 30 with a letter in column 1: row r gets 'A' + r - 1.
  void mark_rows() {
    // Each row is located on its own and printed without a line end, so marking rows 29 and 30
    // scrolls nothing. The marks run past 'Z': row 27 gets '[' and row 30 gets '^'.
    for (int row = 1; row <= 30; ++row) {
      locate_cursor(screen, row, 1);
      print_text(screen, std::string(1, static_cast<char>('A' + row - 1)), false);
    }
  }
};

// Each byte is one pixel row from top to bottom, with the highest bit at the left. Codes 223 and
// 220 complement each other: 7 rows of ink on top and 9 rows at the bottom fill the 16 rows
// between them.
TEST(Font, TellingRowsAreThoseOfTheVgaSet) {
  const struct {
    int code;
    Glyph rows;
  } telling[] = {
      {65, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
      {48, {0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xD6, 0xD6, 0xC6, 0xC6, 0x6C, 0x38, 0x00, 0x00, 0x00, 0x00}},
      {37, {0x00, 0x00, 0x00, 0x00, 0xC2, 0xC6, 0x0C, 0x18, 0x30, 0x60, 0xC6, 0x86, 0x00, 0x00, 0x00, 0x00}},
      {45, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {58, {0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {220, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {223, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0, {}},
      {32, {}},
      {255, {}}};
  for (const auto& glyph : telling) EXPECT_EQ(font_8x16[glyph.code], glyph.rows) << "glyph " << glyph.code;
}

TEST_F(Printing, GlyphReplacesTheWholeCellInkAndPaper) {
  // The box covers columns 1 to 4 of rows 1 and 2, so the cell printed over must lose its 9s in
  // the paper pixels too, while its neighbour at column 1 keeps them.
  draw_box(screen, 0, 0, 31, 31, 9, draw_mode_filled);
  set_text_color(screen, 4);
  locate_cursor(screen, 1, 2);
  print_text(screen, "A", false);
  EXPECT_TRUE(cell_matches(surface(), 1, 2, glyph_picture(font_8x16['A'], 4, 0)));
  EXPECT_TRUE(cell_matches(surface(), 1, 1, std::vector<std::string>(16, "99999999")));  // untouched
  expect_cursor(1, 3);
}

TEST_F(Printing, TricolourOfUpperHalfBlocks) {
  locate_cursor(screen, 2, 2);
  // Colours belong to the cursor and apply to what is printed afterwards, so the three blocks
  // stand side by side in 1, 14 and 4. In the expected picture a pixel is one hexadecimal digit,
  // 14 being 'E', and a dot is index 0.
  for (std::uint32_t colour : {1u, 14u, 4u}) {
    set_text_color(screen, colour);
    print_text(screen, "\xDF", false);
  }
  // Column 1's last pixel column, then the three cells: 7 rows of ink over 9 rows of paper.
  std::vector<std::string> flag(7, ".11111111EEEEEEEE44444444");
  flag.insert(flag.end(), 9, std::string(25, '.'));
  EXPECT_TRUE(test_support::region_matches(surface(), 7, 16, flag));
}

TEST_F(Printing, TenBytesFromColumn70WithLineEnd) {
  locate_cursor(screen, 1, 70);
  // Ten bytes from column 70 end at column 79. Column 80 is never filled, so the line end is an
  // ordinary move to the next row and the cell there stays blank.
  print_text(screen, "12-31-2000", true);
  EXPECT_EQ(row_text(1, 70, 80), "12-31-2000 ");
  expect_cursor(2, 1);
}

TEST_F(Printing, FillingColumn80LeavesAWrapPending) {
  // Ten digits from column 71 fill columns 71 to 80 exactly. The cursor stays on column 80 with
  // the wrap noted instead of going to row 6.
  locate_cursor(screen, 5, 71);
  print_text(screen, "0123456789", false);
  EXPECT_EQ(row_text(5, 71, 80), "0123456789");
  expect_cursor(5, 80, true);

  fit_to_line(screen, std::string(30, 'x'));  // does nothing while a wrap is pending
  expect_cursor(5, 80, true);
  print_text(screen, "", false);  // keeps it
  expect_cursor(5, 80, true);

  // The next glyph carries out the wrap first, so it lands in row 6, column 1, and leaves the
  // cursor at column 2.
  print_text(screen, "Z", false);
  EXPECT_EQ(glyph_in(6, 1), 'Z');
  expect_cursor(6, 2);
}

TEST_F(Printing, LineEndAfterAPendingWrapMovesOnce) {
  locate_cursor(screen, 5, 71);
  print_text(screen, "0123456789", false);
  // The line end uses up the pending wrap instead of adding to it: the cursor goes to row 6, not
  // row 7. A full line printed with a line end would otherwise be followed by an empty one.
  print_text(screen, "", true);
  expect_cursor(6, 1);
}

TEST_F(Printing, EightyBytesWithLineEndEndTheLineOnce) {
  locate_cursor(screen, 3, 1);
  print_text(screen, std::string(80, 'M'), true);
  expect_cursor(4, 1);
}

TEST_F(Printing, EightyOneBytesWrapOntoTheNextRow) {
  locate_cursor(screen, 3, 1);
  print_text(screen, std::string(80, 'M') + "W", false);
  EXPECT_EQ(row_text(3, 1, 80), std::string(80, 'M'));
  EXPECT_EQ(glyph_in(4, 1), 'W');
  expect_cursor(4, 2);
}

TEST_F(Printing, FitToLineStartsANewLineOnlyWhenThePieceDoesNotFit) {
  const struct {
    int column;
    int length;
    int row_after, column_after;
  } cases[] = {{62, 20, 11, 1}, {61, 20, 10, 61}, {1, 100, 10, 1}, {80, 1, 10, 80}, {80, 2, 11, 1}, {2, 0, 10, 2}};
  // A piece fits when column + length - 1 is at most 80: from column 61, 20 bytes end at column 80
  // and stay, while from column 62 they would end at 81 and move to row 11. At column 1 even 100
  // bytes stay, since a new line would give them no more room.
  for (const auto& c : cases) {
    locate_cursor(screen, 10, c.column);
    fit_to_line(screen, std::string(static_cast<std::size_t>(c.length), 'x'));
    EXPECT_EQ(surface().cursor.row, c.row_after) << "column " << c.column << " length " << c.length;
    EXPECT_EQ(surface().cursor.column, c.column_after) << "column " << c.column << " length " << c.length;
  }
}

TEST_F(Printing, LineEndOnRow29ScrollsTheRegionAndKeepsRow30) {
  set_text_color(screen, 1);
  mark_rows();
  locate_cursor(screen, 29, 5);
  print_text(screen, "", true);
  // After one scroll row r shows what row r + 1 held, and row r + 1 was marked 'A' + r.
  for (int row = 1; row <= 28; ++row) EXPECT_EQ(glyph_in(row, 1), 'A' + row) << "row " << row;
  // Pixel row 448 is 28 * 16, the top of text row 29, which the scroll must leave blank over its
  // full width.
  EXPECT_TRUE(test_support::region_matches(surface(), 0, 448, std::vector<std::string>(16, std::string(640, '.'))));
  EXPECT_EQ(glyph_in(30, 1), 'A' + 29);
  expect_cursor(29, 1);
}

TEST_F(Printing, LineEndOnRow30ScrollsRows1To29) {
  set_text_color(screen, 1);
  mark_rows();
  // Row 30 lies below the scroll region. A line end there still scrolls rows 1 to 29 and puts the
  // cursor on row 29, so row 30 keeps its mark.
  locate_cursor(screen, 30, 1);
  print_text(screen, "", true);
  EXPECT_EQ(glyph_in(1, 1), 'B');
  EXPECT_EQ(glyph_in(28, 1), 'A' + 28);
  EXPECT_EQ(glyph_in(29, 1), ' ');
  EXPECT_EQ(glyph_in(30, 1), 'A' + 29);
  expect_cursor(29, 1);
}

TEST_F(Printing, ScrollFillsTheNewRowWithTheBackground) {
  set_text_color(screen, 1, 6);
  // Only the new row takes the current background. The rest of the screen was drawn with index 0
  // and is not looked at here.
  locate_cursor(screen, 29, 1);
  print_text(screen, "x", true);
  EXPECT_TRUE(test_support::region_matches(surface(), 0, 448, std::vector<std::string>(16, std::string(640, '6'))));
}

TEST_F(Printing, LocateCursorAcceptsRows1To30AndColumns1To80) {
  const struct {
    int row, column;
    bool accepted;
  } cases[] = {{30, 1, true}, {1, 80, true},  {29, 40, true}, {31, 1, false}, {0, 1, false},
               {1, 0, false}, {1, 81, false}, {-1, 5, false}, {5, -1, false}};
  for (const auto& c : cases) {
    test_support::FreshGraphicsScreen fresh;
    auto& [flags, screen] = fresh;
    locate_cursor(screen, 7, 9);
    // The flag is set by hand to tell the two outcomes apart: an accepted move clears it, and a
    // refused one must leave it and the old position as they were. Row 30 is accepted although it
    // does not scroll.
    screen.surface->cursor.wrap_pending = 1;
    locate_cursor(screen, c.row, c.column);
    const TextCursor& cursor = screen.surface->cursor;
    if (c.accepted) {
      EXPECT_EQ(flags.pending_error.load(), 0u);
      EXPECT_EQ(cursor.row, c.row);
      EXPECT_EQ(cursor.column, c.column);
      EXPECT_EQ(cursor.wrap_pending, 0);
    } else {
      EXPECT_EQ(flags.pending_error.load(), 5u) << c.row << ", " << c.column;
      EXPECT_EQ(cursor.row, 7);
      EXPECT_EQ(cursor.column, 9);
      EXPECT_EQ(cursor.wrap_pending, 1);
    }
  }
}

TEST_F(Printing, TextColoursAbove15AreRefused) {
  set_text_color(screen, 3);
  set_text_color(screen, 16);
  EXPECT_EQ(flags.pending_error.load(), 5u);
  EXPECT_EQ(surface().cursor.foreground, 3u);

  // The pair 2, 16 has a valid ink and a refused paper. Both are checked before either is stored,
  // so the ink stays 15 and does not become 2.
  for (const auto& colours : {std::pair<std::uint32_t, std::uint32_t>{4294967295u, 0}, {2, 16}}) {
    test_support::FreshGraphicsScreen fresh;
    auto& [flags, screen] = fresh;
    set_text_color(screen, colours.first, colours.second);
    EXPECT_EQ(flags.pending_error.load(), 5u);
    EXPECT_EQ(screen.surface->cursor.foreground, 15u);
    EXPECT_EQ(screen.surface->cursor.background, 0u);
  }
  // 15 itself is a colour, for ink and paper alike.
  test_support::FreshGraphicsScreen fresh;
  auto& [fifteen_flags, fifteen] = fresh;
  set_text_color(fifteen, 15, 15);
  EXPECT_EQ(fifteen_flags.pending_error.load(), 0u);
  EXPECT_EQ(fifteen.surface->cursor.foreground, 15u);
  EXPECT_EQ(fifteen.surface->cursor.background, 15u);
}

TEST_F(Printing, TabGoesOnAtTheNextColumnOfTheForm8kPlus1) {
  draw_box(screen, 0, 0, 639, 15, 9, draw_mode_filled);
  const struct { int from, to; } cases[] = {{1, 9}, {8, 9}, {9, 17}, {12, 17}, {73, 80}};
  // The target is the first column 8k + 1 to the right of the start: from 8 it is 9, from 9 and
  // from 12 it is 17. From 73 it would be 81, so the spaces stop at column 80.
  for (const auto& c : cases) {
    locate_cursor(screen, 1, c.from);
    print_text(screen, "\t", c.to == 80);
    if (c.to == 80) {
      expect_cursor(2, 1);  // the tab's last space filled column 80 and the line end wrapped once
    } else {
      expect_cursor(1, c.to);
    }
  }
  // The tab draws spaces: paper over the box.
  EXPECT_TRUE(cell_matches(surface(), 1, 1, std::vector<std::string>(16, "........")));
  // Column 16 is the last cell filled by the tabs from 9 and from 12, just before their target at
  // 17.
  EXPECT_TRUE(cell_matches(surface(), 1, 16, std::vector<std::string>(16, "........")));
}

// A tab from the last eight columns without a line end fills the row up to column 80 and leaves a wrap
// pending. A loop that missed its stop there would never return, so each tab runs in a child process
// of its own, with a deadline.
TEST_F(Printing, TabFromTheLastEightColumnsWithoutLineEndStopsAtColumn80) {
  for (int from = 73; from <= 80; ++from) {
    SCOPED_TRACE(from);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    // The child works on its own copy of the screen, so the parent's surface and cursor are
    // untouched and each start column begins from the same state.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(result[0]);
      locate_cursor(screen, 1, from);
      print_text(screen, "\t", false);
      const TextCursor& cursor = surface().cursor;
      const int where[3] = {cursor.row, cursor.column, cursor.wrap_pending};
      // _exit ends the child without running the test framework's remaining code or flushing
      // output buffers copied from the parent, which could print the same text twice.
      _exit(write(result[1], where, sizeof where) == sizeof where ? 0 : 1);
    }
    // The parent must give up its own write end. Otherwise a child that died without writing would
    // leave the pipe open, and the poll would run to its deadline instead of seeing the end of the
    // data.
    close(result[1]);
    pollfd ready{result[0], POLLIN, 0};
    int where[3] = {0, 0, 0};
    const bool returned = poll(&ready, 1, 5000) == 1 && read(result[0], where, sizeof where) == sizeof where;
    // Ends a child that is still looping. One that has already finished keeps its process number
    // until waitpid collects it, so the signal cannot reach another process.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(result[0]);
    ASSERT_TRUE(returned) << "the tab from column " << from << " did not return within 5 s";
    EXPECT_EQ(where[0], 1);
    EXPECT_EQ(where[1], 80);
    EXPECT_EQ(where[2], 1) << "a wrap pending";
  }
}

TEST_F(Printing, CursorControlCodes) {
  // The last four at the scroll region's edges, inside it: rows 1 and 29 move like any other.
  const struct {
    int row, column;
    char code;
    int row_after, column_after;
  } cases[] = {{5, 10, 28, 5, 11},   {5, 80, 28, 6, 1},    {29, 79, 28, 29, 80}, {29, 80, 28, 29, 80},
               {30, 80, 28, 30, 80}, {30, 5, 28, 30, 6},   {5, 10, 29, 5, 9},    {5, 1, 29, 4, 80},
               {1, 1, 29, 1, 1},     {30, 1, 29, 30, 1},   {30, 2, 29, 30, 1},   {5, 10, 30, 4, 10},
               {1, 10, 30, 1, 10},   {30, 10, 30, 30, 10}, {29, 3, 30, 28, 3},   {5, 10, 31, 6, 10},
               {29, 10, 31, 29, 10}, {30, 10, 31, 30, 10}, {17, 44, 11, 1, 1},   {5, 10, 10, 6, 1},
               {5, 10, 13, 6, 1},    {29, 10, 10, 29, 1},  {1, 10, 31, 2, 10},   {28, 80, 28, 29, 1},
               {29, 1, 29, 28, 80},  {2, 1, 29, 1, 80}};
  // Codes 28 to 31 move right, left, up and down, 11 goes to row 1, column 1, and 10 and 13 start
  // a new line. Left and right pass over row ends within rows 1 to 29: right from row 28, column
  // 80 gives row 29, column 1. At the region's corners, and on row 30, the cursor stays where a
  // move would leave the area. Each locate also clears a wrap left by the case before.
  for (const auto& c : cases) {
    locate_cursor(screen, c.row, c.column);
    print_text(screen, std::string(1, c.code), false);
    EXPECT_EQ(surface().cursor.row, c.row_after) << int(c.code) << " at " << c.row << ", " << c.column;
    EXPECT_EQ(surface().cursor.column, c.column_after) << int(c.code) << " at " << c.row << ", " << c.column;
  }
}

TEST_F(Printing, ControlCodesDrawNothing) {
  // The filled background makes even a printed space visible, as it would put index 0 over the 9s.
  draw_box(screen, 0, 0, 639, 479, 9, draw_mode_filled);
  const auto before = all_pixels(surface());
  locate_cursor(screen, 5, 5);
  print_text(screen, "\x1c\x1d\x1e\x1f\x0b", false);
  EXPECT_EQ(all_pixels(surface()), before);
}

TEST_F(Printing, BellPausesAndDrawsNothing) {
  locate_cursor(screen, 5, 5);
  const auto before = all_pixels(surface());
  const auto start = std::chrono::steady_clock::now();
  print_text(screen, "\x07", false);
  // Only a lower limit is checked, so a slow or busy machine cannot fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(all_pixels(surface()), before);
  expect_cursor(5, 5);
}

TEST_F(Printing, FormFeedClearsTheScreen) {
  set_text_color(screen, 2, 6);
  locate_cursor(screen, 5, 5);
  print_text(screen,
             "ab\x0c"
             "c",
             false);
  // The glyph after the form feed is drawn at row 1, column 1, so the clear happens in the middle
  // of the text, in its turn, and also moves the cursor. Bytes 'a' and 'b' are wiped with
  // background 6.
  EXPECT_EQ(glyph_in(1, 1), 'c');
  EXPECT_TRUE(cell_matches(surface(), 5, 5, std::vector<std::string>(16, "66666666")));
  expect_cursor(1, 2);
}

TEST_F(Printing, OtherLowBytesAreDrawnAsGlyphs) {
  locate_cursor(screen, 3, 1);
  // These five bytes lie in the gaps between the control codes. Backspace and escape, 8 and 27,
  // have no special effect and are drawn like letters.
  print_text(screen, std::string("\x01\x06\x08\x0e\x1b", 5), false);
  for (int column = 1; column <= 5; ++column) EXPECT_NE(glyph_in(3, column), ' ') << column;
  EXPECT_EQ(glyph_in(3, 1), 1);
  EXPECT_EQ(glyph_in(3, 5), 27);
  expect_cursor(3, 6);
}

// A plain reference printer: every pixel of every cell set one at a time from its glyph's bits, the
// cursor going on to column 1 of the next row after column 80.
struct ReferencePrinter {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480, 0);

  // Wraps just before drawing, so it needs no pending flag: after column 80 the column is 81 until
  // another byte comes. It has no scrolling and no control codes, and callers must keep their text
  // within the 30 rows.
  void print(int row, int column, const std::string& text, std::uint8_t ink, std::uint8_t paper) {
    for (const char byte : text) {
      if (column > 80) ++row, column = 1;
      const Glyph& glyph = font_8x16[static_cast<std::uint8_t>(byte)];
      for (int r = 0; r < 16; ++r)
        for (int n = 0; n < 8; ++n)
          pixels[std::size_t((row - 1) * 16 + r) * 640 + std::size_t((column - 1) * 8 + n)] =
              (glyph[r] & (0x80 >> n)) != 0 ? ink : paper;
      ++column;
    }
  }
};

// The bytes that act on the screen instead of drawing a glyph: 7, 9 to 13 and 28 to 31. The random
// runs leave them out because the reference printer would draw them.
bool is_control_code(std::uint8_t byte) { return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte < 32); }

// Runs of every byte that draws a glyph, low bytes among them, from anywhere on rows 1 to 27, some of
// them wrapping onto the next rows, in random colours: the whole surface must be what the reference
// printer makes of them.
TEST_F(Printing, RandomRunsOfGlyphsMatchAPlainPixelByPixelPrinter) {
  // The fixed seed makes every run of the test draw the same text, so a failure can be repeated.
  std::mt19937 random(2000);
  ReferencePrinter reference;
  for (int run = 0; run < 400; ++run) {
    // The limits keep the text off the scroll: the longest run, 100 bytes from row 27, column 80,
    // puts 1 glyph on row 27, 80 on row 28 and 19 on row 29.
    const int row = 1 + static_cast<int>(random() % 27), column = 1 + static_cast<int>(random() % 80);
    std::string text(1 + random() % 100, ' ');
    for (char& byte : text) {
      do byte = static_cast<char>(random() % 256);
      while (is_control_code(static_cast<std::uint8_t>(byte)));
    }
    const auto ink = static_cast<std::uint8_t>(random() % 16), paper = static_cast<std::uint8_t>(random() % 16);
    set_text_color(screen, ink, paper);
    locate_cursor(screen, row, column);
    print_text(screen, text, false);
    reference.print(row, column, text, ink, paper);
  }
  const auto pixels = all_pixels(surface());
  const auto mismatch = std::mismatch(pixels.begin(), pixels.end(), reference.pixels.begin());
  // The message is built only when the check fails, so the iterators are not dereferenced when
  // they stand at the end. The offset is turned back into x by the remainder of 640 and into y by
  // the quotient.
  EXPECT_TRUE(mismatch.first == pixels.end()) << "first wrong pixel (" << (mismatch.first - pixels.begin()) % 640
                                              << ", " << (mismatch.first - pixels.begin()) / 640 << "): got "
                                              << int(*mismatch.first) << ", want " << int(*mismatch.second);
  EXPECT_EQ(flags.pending_error.load(), 0u);
}

}  // namespace
