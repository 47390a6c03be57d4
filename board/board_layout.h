#pragma once
// Where and in which colour the board draws: its colours, its label texts, and the three shapes its
// statements are made of (a line of figures, an alliance bar, a candidate bar). Every statement ends
// at the board's checkpoint with its own line number.

#include <cstdint>

#include "runtime/checkpoint.h"
#include "runtime/runtime.h"
#include "screen/surface.h"
#include "screen/text_value.h"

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

// Those start-up palette changes, in set_palette's form: red + 256 * green + 65536 * blue, 6 bits each.
namespace board_palette {
inline constexpr std::uint32_t black = 0;            // slot 2
inline constexpr std::uint32_t white = 4144959;      // slot 0: red, green and blue 63
inline constexpr std::uint32_t dark_teal = 1709568;  // slot 11: green 22, blue 26
inline constexpr std::uint32_t olive = 10283;        // slot 6: red 43, green 40
}  // namespace board_palette

// The four start-up palette changes at once, for pictures of the board drawn apart from it.
void apply_board_palette(Screen& screen);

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

// Where an alliance bar stands: from column `left` to `right` on pixel row `base`, its erase box
// reaching up to pixel row `top`.
struct AllianceBarPlacement {
  float left, right;
  double base;
  float top;
};

// Where a candidate bar lies: over pixel rows `top` to `bottom`.
struct CandidateBarPlacement {
  float top, bottom;
};

namespace bar_placement {
// The side bars: each front bar's shade, 5 pixels right of it and below it, seen at its right edge.
inline constexpr AllianceBarPlacement cdr_side{141, 145, 195, 95};
inline constexpr AllianceBarPlacement anl_side{341, 345, 195, 95};
inline constexpr AllianceBarPlacement usd_side{541, 545, 195, 95};
// The front bars, 101 pixels wide.
inline constexpr AllianceBarPlacement cdr_front{40, 140, 190, 90};
inline constexpr AllianceBarPlacement anl_front{240, 340, 190, 90};
inline constexpr AllianceBarPlacement usd_front{440, 540, 190, 90};
// The candidates' bars, under their lines.
inline constexpr CandidateBarPlacement first_candidate{272, 285};
inline constexpr CandidateBarPlacement second_candidate{288, 301};
inline constexpr CandidateBarPlacement third_candidate{304, 317};
}  // namespace bar_placement

// An alliance bar of v percentage points, 1.5 pixels each, standing where `at` says; then the erase
// box above it. Two statements of `line`.
void draw_alliance_bar(Runtime& runtime, std::uint32_t line, const AllianceBarPlacement& at, ColourIndex colour,
                       float v);

// A candidate bar from x = 220, 3 pixels a percentage point, over the rows `at` says; then the erase
// box from just right of it to x = 520. Two statements of `line`.
void draw_candidate_bar(Runtime& runtime, std::uint32_t line, const CandidateBarPlacement& at, ColourIndex colour,
                        float v);
