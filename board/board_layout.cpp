#include "board/board_layout.h"

#include "screen/box.h"
#include "screen/text_print.h"

namespace board_text {
const TextValue title_e = "e", title_lec = "lec", title_tion = "tion", year = " 2000";
// The count is followed by a blank: when it falls from 40 to 0 the line gets one cell shorter, and
// the blank covers the old line's last cell, which would otherwise read "/ 400".
const TextValue counties = "Judete ", count_total = "/ 40 ";
const TextValue pntcd = "PNTCD  ", pnl = "PNL    ", pnlcd = "PNL-CD ", pac = "PAC    ", pl93 = "PL-93  ";
const TextValue psdr = "PSDR  ", pd = "PD    ";
const TextValue cdr = "CDR", anl = "ANL", usd = "USD", percent = "% ";
const TextValue first_candidate = " Dorv VARDOLEMIRANTH";
const TextValue second_candidate = "         Vek TERMALD";
const TextValue third_candidate = "         Vek GORVANE";
const TextValue exit_key = "!";
}  // namespace board_text

void print_piece(Screen& screen, const TextValue& piece) {
  fit_to_line(screen, piece);
  print_text(screen, piece, false);
}

void end_line(Screen& screen) { print_text(screen, TextValue(), true); }

void print_figure_line(Runtime& runtime, std::uint32_t line, std::int32_t row, std::int32_t column, ColourIndex colour,
                       const TextValue& label, float figure, const TextValue* suffix) {
  Screen& screen = runtime.screen;
  locate_cursor(screen, row, column);
  end_statement(runtime.flags, line);
  set_text_color(screen, colour);
  end_statement(runtime.flags, line);
  print_piece(screen, label);
  print_piece(screen, number_piece(figure));
  if (suffix != nullptr) print_piece(screen, *suffix);
  end_line(screen);
  end_statement(runtime.flags, line);
}

void draw_alliance_bar(Runtime& runtime, std::uint32_t line, const AllianceBarPlacement& at, ColourIndex colour,
                       float v) {
  // The heights are worked in double and passed as single; an odd v leaves a half that draw_box
  // rounds to the even pixel row.
  const double height = static_cast<double>(v) * 1.5;
  draw_box(runtime.screen, at.left, static_cast<float>(at.base - height), at.right, static_cast<float>(at.base), colour,
           draw_mode_filled);
  end_statement(runtime.flags, line);
  draw_box(runtime.screen, at.left, static_cast<float>((at.base - 1) - height), at.right, at.top,
           board_colour::background, draw_mode_filled);
  end_statement(runtime.flags, line);
}

void draw_candidate_bar(Runtime& runtime, std::uint32_t line, const CandidateBarPlacement& at, ColourIndex colour,
                        float v) {
  draw_box(runtime.screen, 220, at.top, 220.0f + v * 3.0f, at.bottom, colour, draw_mode_filled);
  end_statement(runtime.flags, line);
  draw_box(runtime.screen, 520, at.top, 221.0f + v * 3.0f, at.bottom, board_colour::background, draw_mode_filled);
  end_statement(runtime.flags, line);
}

void apply_board_palette(Screen& screen) {
  set_palette(screen, board_colour::frame, board_palette::black);
  set_palette(screen, board_colour::background, board_palette::white);
  set_palette(screen, board_colour::count, board_palette::dark_teal);
  set_palette(screen, board_colour::anl, board_palette::olive);
}
