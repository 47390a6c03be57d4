#include "screen/text_print.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "screen/font_8x16.h"

namespace {

constexpr GlyphInkMasks make_ink_masks() {
  GlyphInkMasks masks{};
  for (unsigned code = 0; code < 256; ++code)
    for (unsigned r = 0; r < 16; ++r)
      for (unsigned n = 0; n < 8; ++n)
        if (font_8x16[code][r] & (0x80u >> n)) masks[code][r] |= 0xFFull << (8 * n);
  return masks;
}

}  // namespace

constexpr GlyphInkMasks glyph_ink_masks = make_ink_masks();

namespace {

constexpr std::uint8_t control_bell = 7;
constexpr std::uint8_t control_tab = 9;
constexpr std::uint8_t control_line_feed = 10;
constexpr std::uint8_t control_home = 11;
constexpr std::uint8_t control_form_feed = 12;
constexpr std::uint8_t control_return = 13;
constexpr std::uint8_t control_right = 28;
constexpr std::uint8_t control_left = 29;
constexpr std::uint8_t control_up = 30;
constexpr std::uint8_t control_down = 31;

// The control codes as bits of one word, so that finding the end of a run of glyphs costs one test a byte.
constexpr std::uint32_t control_bit(std::uint8_t code) { return 1u << code; }
constexpr std::uint32_t cursor_controls =
    control_bit(control_bell) | control_bit(control_line_feed) | control_bit(control_home) |
    control_bit(control_form_feed) | control_bit(control_return) | control_bit(control_right) |
    control_bit(control_left) | control_bit(control_up) | control_bit(control_down);
constexpr std::uint32_t all_controls = cursor_controls | control_bit(control_tab);

bool is_cursor_control(std::uint8_t code) { return code < 32 && (cursor_controls >> code & 1) != 0; }

bool is_control(std::uint8_t code) { return code < 32 && (all_controls >> code & 1) != 0; }

// Every control code lies below 32: a text without such bytes, as nearly every text is, is drawn in
// runs as long as its rows allow, without a test for each byte on the way.
bool may_hold_controls(const TextValue& text) {
  bool below_32 = false;
  for (const char byte : text.bytes) below_32 |= static_cast<std::uint8_t>(byte) < 32;
  return below_32;
}

void carry_out_control(Screen& screen, std::uint8_t code) {
  Surface& surface = *screen.surface;
  TextCursor& cursor = surface.cursor;
  switch (code) {
    case control_bell:
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      break;
    case control_line_feed:
    case control_return:
      new_line(surface);
      break;
    case control_home:
      cursor.row = surface.top_row;
      cursor.column = 1;
      break;
    case control_form_feed:
      clear_screen(screen);
      break;
    case control_right:
      if (cursor.row < surface.bottom_row || cursor.column < surface.text_columns) {
        if (++cursor.column > surface.text_columns) {
          cursor.column = 1;
          ++cursor.row;
        }
      }
      break;
    case control_left:
      if (cursor.column == 1 && (cursor.row == surface.top_row || cursor.row > surface.bottom_row)) break;
      if (--cursor.column < 1) {
        cursor.column = static_cast<std::int16_t>(surface.text_columns);
        --cursor.row;
      }
      break;
    case control_up:
      if (surface.top_row < cursor.row && cursor.row <= surface.bottom_row) --cursor.row;
      break;
    case control_down:
      if (surface.top_row <= cursor.row && cursor.row < surface.bottom_row) ++cursor.row;
      break;
    default:
      break;
  }
}

// After a glyph in the last column: a new line when more follows or the line is to end, else the cursor
// stays in column 80 with a wrap pending. True when it started a new line.
bool end_of_row(Surface& surface, bool may_wrap) {
  if (may_wrap) {
    new_line(surface);
    return true;
  }
  surface.cursor.column = static_cast<std::int16_t>(surface.text_columns);
  surface.cursor.wrap_pending = 1;
  return false;
}

// Draws `count` glyphs from the cursor on, all on the cursor's row. Callers keep the run inside the row.
// Two cells at a time: their words of one pixel row lie side by side, so each pair of stores goes to one
// cache line, and the 16 pixel rows lie a fixed distance apart on a surface of the screen's width.
void draw_glyph_run(Surface& surface, const char* codes, std::int32_t count) {
  constexpr std::size_t words_per_row = screen_width / pixels_per_word;
  const TextCursor& cursor = surface.cursor;
  const std::uint64_t paper = spread_byte(static_cast<std::uint8_t>(cursor.background & surface.colour_mask));
  const std::uint64_t ink = spread_byte(static_cast<std::uint8_t>(cursor.foreground & surface.colour_mask));
  const std::uint64_t difference = paper ^ ink;
  PixelWord* row_start = surface.pixels.get() +
                         std::size_t(cursor.row - 1) * std::size_t(surface.cell_height) * words_per_row +
                         std::size_t(cursor.column - 1);
  auto masks_of = [](char code) { return glyph_ink_masks[static_cast<std::uint8_t>(code)].data(); };
  std::int32_t k = 0;
  for (; k + 2 <= count; k += 2) {
    const std::uint64_t* left = masks_of(codes[k]);
    const std::uint64_t* right = masks_of(codes[k + 1]);
    PixelWord* word = row_start + k;
#pragma GCC unroll 16
    for (std::size_t r = 0; r < 16; ++r) {
      word[r * words_per_row].store(paper ^ (difference & left[r]), std::memory_order_relaxed);
      word[r * words_per_row + 1].store(paper ^ (difference & right[r]), std::memory_order_relaxed);
    }
  }
  if (k < count) {
    const std::uint64_t* masks = masks_of(codes[k]);
    PixelWord* word = row_start + k;
#pragma GCC unroll 16
    for (std::size_t r = 0; r < 16; ++r)
      word[r * words_per_row].store(paper ^ (difference & masks[r]), std::memory_order_relaxed);
  }
  if (surface.run_log != nullptr)
    for (std::int32_t cell = 0; cell < count; ++cell)
      log_glyph_cell(surface, static_cast<std::uint32_t>(row_start + cell - surface.pixels.get()),
                     static_cast<std::uint8_t>(codes[cell]), static_cast<std::uint8_t>(paper),
                     static_cast<std::uint8_t>(ink));
}

}  // namespace

void locate_cursor(Screen& screen, std::int32_t row, std::int32_t column) {
  if (error_pending(screen.flags)) return;
  Surface& surface = *screen.surface;
  const bool row_ok = row >= surface.top_row && (row == surface.text_rows || row <= surface.bottom_row);
  if (!row_ok || column <= 0 || column > surface.text_columns) {
    raise_error(screen.flags, error_illegal_function_call);
    return;
  }
  surface.cursor.row = static_cast<std::int16_t>(row);
  surface.cursor.column = static_cast<std::int16_t>(column);
  surface.cursor.wrap_pending = 0;
}

void set_text_color(Screen& screen, std::uint32_t foreground) {
  if (error_pending(screen.flags)) return;
  if (foreground > 15) {
    raise_error(screen.flags, error_illegal_function_call);
    return;
  }
  screen.surface->cursor.foreground = foreground;
}

void set_text_color(Screen& screen, std::uint32_t foreground, std::uint32_t background) {
  if (error_pending(screen.flags)) return;
  if (foreground > 15 || background > 15) {
    raise_error(screen.flags, error_illegal_function_call);
    return;
  }
  screen.surface->cursor.foreground = foreground;
  screen.surface->cursor.background = background;
}

void fit_to_line(Screen& screen, const TextValue& text) {
  if (error_pending(screen.flags)) return;
  Surface& surface = *screen.surface;
  const TextCursor& cursor = surface.cursor;
  if (cursor.wrap_pending || cursor.column == 1) return;
  const std::int64_t end =
      std::int64_t{cursor.column - 1} * surface.cell_width + std::int64_t{surface.cell_width} * text.length();
  if (end > surface.width) new_line(surface);
}

void print_text(Screen& screen, const TextValue& text, bool line_end) {
  if (error_pending(screen.flags)) return;
  Surface& surface = *screen.surface;
  TextCursor& cursor = surface.cursor;
  if (cursor.wrap_pending) {
    if (!text.empty()) {
      cursor.wrap_pending = 0;
      new_line(surface);
    } else if (line_end) {
      cursor.wrap_pending = 0;
    }
  }

  bool wrapped = false;
  const std::int32_t length = text.length();
  const bool controls = may_hold_controls(text);
  for (std::int32_t i = 0; i < length;) {
    const std::uint8_t code = text.byte(i);
    wrapped = false;
    if (code == control_tab) {
      // Spaces up to and including the next column that is a multiple of 8.
      const bool may_wrap = line_end || i + 1 < length;
      std::int16_t column_drawn;
      do {
        column_drawn = cursor.column;
        draw_glyph(surface, ' ');
        if (++cursor.column > surface.text_columns) wrapped = end_of_row(surface, may_wrap);
      } while (column_drawn % 8 != 0);
      ++i;
      continue;
    }
    if (is_cursor_control(code)) {
      carry_out_control(screen, code);
      ++i;
      continue;
    }
    // The glyphs up to the next control code or the end of the row.
    const std::int32_t room = surface.text_columns - cursor.column + 1;
    std::int32_t run = std::min(room, length - i);
    if (controls) {
      run = 1;
      while (run < room && i + run < length && !is_control(text.byte(i + run))) ++run;
    }
    draw_glyph_run(surface, text.bytes.data() + i, run);
    i += run;
    cursor.column = static_cast<std::int16_t>(cursor.column + run);
    if (cursor.column > surface.text_columns) wrapped = end_of_row(surface, line_end || i < length);
  }
  if (line_end && !wrapped) new_line(surface);
}

void draw_glyph(Surface& surface, std::uint8_t code) {
  const char glyph = static_cast<char>(code);
  draw_glyph_run(surface, &glyph, 1);
}

void new_line(Surface& surface) {
  TextCursor& cursor = surface.cursor;
  ++cursor.row;
  cursor.column = 1;
  if (cursor.row <= surface.bottom_row) return;

  // Scroll the region up one text row; the rows below it stay.
  const std::uint32_t words_per_text_row = std::uint32_t(surface.width) / pixels_per_word * surface.cell_height;
  PixelWord* words = surface.pixels.get();
  const std::uint32_t first = std::uint32_t(surface.top_row - 1) * words_per_text_row;
  const std::uint32_t last_row = std::uint32_t(surface.bottom_row - 1) * words_per_text_row;
  for (std::uint32_t i = first; i < last_row; ++i)
    words[i].store(words[i + words_per_text_row].load(std::memory_order_relaxed), std::memory_order_relaxed);
  fill_pixels(surface, last_row * pixels_per_word, words_per_text_row * pixels_per_word,
              static_cast<std::uint8_t>(surface.cursor.background & surface.colour_mask));
  cursor.row = surface.bottom_row;
}
