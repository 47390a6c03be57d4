#pragma once
// The text printer: 8 x 16 glyphs on the surface's text grid at the cursor, with wrapping at column 80
// and scrolling of the scroll region. Program thread only.

#include <array>
#include <cstdint>

#include "screen/surface.h"
#include "screen/text_value.h"

// For every glyph row, its 8 pixels as a word with 0xFF where the glyph has ink: bit 7 of the row is the
// leftmost pixel, the lowest byte of the word.
using GlyphInkMasks = std::array<std::array<std::uint64_t, 16>, 256>;
extern const GlyphInkMasks glyph_ink_masks;

// Places the cursor; rows 1 to 30 (the row below the scroll region included) and columns 1 to 80.
// Anything else raises error 5 and leaves the cursor as it was.
void locate_cursor(Screen& screen, std::int32_t row, std::int32_t column);

// Colours of the glyphs drawn from now on; a colour above 15 raises error 5 and changes nothing.
void set_text_color(Screen& screen, std::uint32_t foreground);
void set_text_color(Screen& screen, std::uint32_t foreground, std::uint32_t background);

// Starts a new line first when `text` would not fit on the rest of the current one.
void fit_to_line(Screen& screen, const TextValue& text);

// Draws `text` at the cursor, acting on the control codes 7, 9 to 13 and 28 to 31; with `line_end`
// the line is ended afterwards, exactly once.
void print_text(Screen& screen, const TextValue& text, bool line_end);

// Writes all 128 pixels of the cursor's cell: ink in the foreground, paper in the background index.
void draw_glyph(Surface& surface, std::uint8_t code);

// Column 1 of the next row; below bottom_row the scroll region moves up one text row instead.
void new_line(Surface& surface);
