#pragma once
// Where and in which colour the board draws: its colours, its label texts, and the three shapes its
// statements are made of (a line of figures, an alliance bar, a candidate bar). Every statement ends
// at the board's checkpoint with its own line number.

#include <cstdint>

#include "host/checkpoint.h"
#include "host/runtime.h"
#include "screen/surface.h"
#include "screen/text_value.h"

// After every statement: the program pauses, stops or reports a run-time error here, under `line`.
inline void end_statement(Runtime& runtime, std::uint32_t line) {
  if (runtime.flags.event_pending.load() != 0) check_events(runtime.flags, line);
}

// The colours after the start-up palette changes.
namespace board_colour {
inline constexpr ColourIndex background = 0;  // white: the screen, every text cell, the erase boxes
inline constexpr ColourIndex cdr = 1;         // blue
inline constexpr ColourIndex frame = 2;       // black
inline constexpr ColourIndex clock = 3;       // cyan: title, date and time, county roll
inline constexpr ColourIndex usd = 4;         // red
inline constexpr ColourIndex anl = 6;         // olive
inline constexpr ColourIndex cdr_shade = 9;   // light blue: side bar and base strip
inline constexpr ColourIndex count = 11;      // dark teal: title, count line
inline constexpr ColourIndex usd_shade = 12;  // light red
inline constexpr ColourIndex anl_shade = 14;  // yellow
}  // namespace board_colour

// The labels, their blanks included: they are printed as they stand. Made once, so that a cycle
// takes nothing from the heap for them.
namespace board_text {
extern const TextValue title_e, title_lec, title_tion, year;
extern const TextValue counties, count_total;
extern const TextValue pntcd, pnl, pnlcd, pac, pl93, psdr, pd;
extern const TextValue cdr, anl, usd, percent;
extern const TextValue first_candidate, second_candidate, third_candidate;
extern const TextValue exit_key;
}  // namespace board_text

// One piece of a line: started on a new line if it would not fit (never, at the board's positions).
void print_piece(Screen& screen, const TextValue& piece);
// The line end after the last piece.
void end_line(Screen& screen);

// Three statements of `line`: the cursor to (row, column), the colour, and the line of the label, the
// figure printed with its blank, and the suffix when there is one.
void print_figure_line(Runtime& runtime, std::uint32_t line, std::int32_t row, std::int32_t column, ColourIndex colour,
                       const TextValue& label, float figure, const TextValue* suffix);

// An alliance bar of v percentage points, 1.5 pixels each, standing on pixel row `base`, from column
// `left` to `right`; then the erase box above it up to pixel row `top`. Two statements of `line`.
void draw_alliance_bar(Runtime& runtime, std::uint32_t line, float left, float right, double base, float top,
                       ColourIndex colour, float v);

// A candidate bar from x = 220, 3 pixels a percentage point, over pixel rows `top` to `bottom`; then
// the erase box from just right of it to x = 520. Two statements of `line`.
void draw_candidate_bar(Runtime& runtime, std::uint32_t line, float top, float bottom, ColourIndex colour, float v);
