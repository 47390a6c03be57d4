/*
 * Draws the fixed parts of the board once, then repeats one cycle without end: the clock gives a
 * phase and a county count, the phase gives shares and seats, and these are printed and drawn over
 * the previous cycle's figures. BoardState carries the values from step to step, and the county
 * count also from one cycle to the next. Each step relies on what the earlier ones stored, so
 * their order has to stay.
 */
#include "board/run_board.h"

#include "board/board_layout.h"
#include "board/reporting_clock.h"
#include "board/vote_model.h"
#include "runtime/end_program.h"
#include "screen/box.h"
#include "screen/clock_text.h"
#include "screen/text_print.h"

// Every statement ends with end_statement and the number of its line, so the numbers below are the
// ones a run-time error report shows. Several statements share a line.

namespace colour = board_colour;
namespace text = board_text;

// The cycle does not redraw the title, the flag or the year. It does paint over the last five
// columns of each base strip, as with 141 to 145 for CDR, but the side bar there has the strip's
// own shade, so the two join without a seam.
void draw_board_start_up(Runtime& runtime) {
  Screen& screen = runtime.screen;
  set_screen_mode(screen, graphics_mode);
  end_statement(runtime.flags, 1);
  clear_screen(screen);
  end_statement(runtime.flags, 2);
  // The same four palette changes as in apply_board_palette, each followed here by its own
  // checkpoint. A slot added to one list is needed in the other too, or pictures drawn apart from
  // the board get other colours.
  set_palette(screen, colour::frame, board_palette::black);
  end_statement(runtime.flags, 3);
  set_palette(screen, colour::background, board_palette::white);
  end_statement(runtime.flags, 4);
  set_palette(screen, colour::count, board_palette::dark_teal);
  end_statement(runtime.flags, 5);
  set_palette(screen, colour::anl, board_palette::olive);
  end_statement(runtime.flags, 6);

  // The title: one word in two colours.
  locate_cursor(screen, 1, 2);
  end_statement(runtime.flags, 7);
  set_text_color(screen, colour::clock);
  end_statement(runtime.flags, 7);
  print_piece(screen, text::title_e);
  end_statement(runtime.flags, 7);
  set_text_color(screen, colour::count);
  end_statement(runtime.flags, 7);
  print_piece(screen, text::title_lec);
  end_statement(runtime.flags, 7);
  set_text_color(screen, colour::clock);
  end_statement(runtime.flags, 7);
  print_piece(screen, text::title_tion);
  end_line(screen);
  end_statement(runtime.flags, 7);

  // The flag: three upper half blocks in blue, yellow and red, then the year.
  const ColourIndex flag_colours[] = {1, 14, 4};
  locate_cursor(screen, 2, 2);
  end_statement(runtime.flags, 8);
  // No line end comes between the pieces, so the blocks stand side by side and the year follows
  // them on the same row.
  for (const ColourIndex flag_colour : flag_colours) {
    set_text_color(screen, flag_colour);
    end_statement(runtime.flags, 8);
    print_piece(screen, char_text(runtime.flags, 223));
    end_statement(runtime.flags, 8);
  }
  set_text_color(screen, colour::anl);
  end_statement(runtime.flags, 8);
  print_piece(screen, text::year);
  end_line(screen);
  end_statement(runtime.flags, 8);

  // The base strips of the CDR, ANL and USD bars.
  draw_box(screen, 45, 191, 145, 195, colour::cdr_shade, draw_mode_filled);
  end_statement(runtime.flags, 9);
  draw_box(screen, 245, 191, 345, 195, colour::anl_shade, draw_mode_filled);
  end_statement(runtime.flags, 10);
  draw_box(screen, 445, 191, 545, 195, colour::usd_shade, draw_mode_filled);
  end_statement(runtime.flags, 11);
}

// The time shown is a reading of its own. The phase comes from later readings in
// read_reporting_clock, so it can be a second ahead of the printed time.
void print_clock_lines(Runtime& runtime) {
  Screen& screen = runtime.screen;
  set_text_color(screen, colour::clock);
  end_statement(runtime.flags, 13);
  locate_cursor(screen, 1, 70);
  end_statement(runtime.flags, 14);
  print_piece(screen, date_text(runtime.flags));
  end_line(screen);
  end_statement(runtime.flags, 14);
  locate_cursor(screen, 2, 70);
  end_statement(runtime.flags, 15);
  print_piece(screen, time_text(runtime.flags));
  end_line(screen);
  end_statement(runtime.flags, 15);
}

// Sets the phase first and the count second, because the freeze test needs the count of the cycle
// before. At 21:30:15 the phase is 7560 + 1800 + 15 = 9375 and the count is 10 + 5 = 15.
void read_reporting_clock(Runtime& runtime, BoardState& board) {
  HostFlags& flags = runtime.flags;
  {
    // Named locals fix the order of the three clock readings. Written as arguments of one call,
    // they could be evaluated in any order.
    const Extended hours = clock_hours(flags);
    const Extended minutes = clock_minutes(flags);
    const Extended seconds = clock_seconds(flags);
    board.clock_phase = live_clock_phase(hours, minutes, seconds);
  }
  end_statement(runtime.flags, 16);
  // The previous cycle's count: the phase stands still from the cycle after all counties reported.
  const bool all_reported = board.counties_reported > county_total - 1;
  end_statement(runtime.flags, 17);
  // Counts are whole numbers, so "more than 39" means 40. In the first cycle the count is still 0:
  // a board started at 09:00 uses the live phase 3240 once and 8640 from the second cycle on. The
  // test is stored before its checkpoint, so that checkpoint runs whether or not the branch is
  // taken.
  if (all_reported) {
    board.clock_phase = frozen_clock_phase;
    end_statement(runtime.flags, 17);
  }
  // At hour 10 neither branch is taken and the count stays as it was.
  const bool before_ten = clock_hours(flags) < 10;
  end_statement(runtime.flags, 18);
  // The raw count is at least 40 here, for example 90 + 40 + 5 = 135 at 09:30, and the clamp below
  // brings it to 40. During hour 10 a board that was already running keeps that 40, while one
  // started within the hour stays at 0.
  if (before_ten) {
    const Extended hours = clock_hours(flags);
    const Extended minutes = clock_minutes(flags);
    board.counties_reported = counties_before_ten(hours, minutes);
    end_statement(runtime.flags, 18);
  }
  const bool after_ten = clock_hours(flags) > 10;
  end_statement(runtime.flags, 19);
  // From 11:00, where the raw count is -90, until 20:00 the result is negative and becomes 0
  // below. The highest value is 39, from 23:54; 40 is reached only at midnight, through the branch
  // above.
  if (after_ten) {
    const Extended hours = clock_hours(flags);
    const Extended minutes = clock_minutes(flags);
    board.counties_reported = counties_after_ten(hours, minutes);
    end_statement(runtime.flags, 19);
  }
  // The two clamps keep the count within 0 to 40. The roll depends on this: it reads one list item
  // per county and uses at most int(40 / 7) + 1 = 6 rows.
  const bool above_total = board.counties_reported > county_total;
  end_statement(runtime.flags, 20);
  if (above_total) {
    board.counties_reported = county_total;
    end_statement(runtime.flags, 20);
  }
  const bool below_zero = board.counties_reported < 0;
  end_statement(runtime.flags, 21);
  if (below_zero) {
    board.counties_reported = 0;
    end_statement(runtime.flags, 21);
  }
}

void print_count_line(Runtime& runtime, const BoardState& board) {
  print_figure_line(runtime, 22, 22, 1, colour::count, text::counties, board.counties_reported, &text::count_total);
}

// Rebuilds the whole roll each cycle from the first county. The rows allowed always hold more
// slots than there are counties, so the way out is the return inside the inner loop, not the end
// of the outer one. With 15 counties there are 3 rows, the third holding one name; with 14 the
// third row is entered and left with nothing printed; with 0 the first slot already returns.
void print_county_roll(Runtime& runtime, BoardState& board, CountyData& county_data) {
  Screen& screen = runtime.screen;
  restore_data(county_data);
  end_statement(runtime.flags, 23);
  board.county_counter = 0;
  end_statement(runtime.flags, 23);

  // Seven names a row; every name is printed as soon as it is read, with the row's earlier names.
  const float row_limit = int_part(board.counties_reported / 7.0f) + 1.0f;
  board.roll_row = 1;
  end_statement(runtime.flags, 24);
  while (board.roll_row <= row_limit) {
    // Emptied for each row, or the row would begin with the names of the one above.
    board.roll_text = TextValue();
    end_statement(runtime.flags, 25);
    board.roll_slot = 1;
    end_statement(runtime.flags, 26);
    while (board.roll_slot <= 7) {
      board.county_counter = board.county_counter + 1.0f;
      end_statement(runtime.flags, 27);
      const bool roll_done = board.county_counter > board.counties_reported;
      end_statement(runtime.flags, 28);
      // Tested before the read, so no item beyond the count is taken from the list.
      if (roll_done) return;
      board.county_name = read_data_text(runtime.flags, county_data);
      end_statement(runtime.flags, 29);
      // The blank goes before the name, so the first name of a row starts one cell right of the
      // print column.
      board.roll_text = concat_text(concat_text(board.roll_text, " "), board.county_name);
      end_statement(runtime.flags, 29);
      locate_cursor(screen, nearest_int(board.roll_row + 22.0f), 2);
      end_statement(runtime.flags, 30);
      set_text_color(screen, colour::clock);
      end_statement(runtime.flags, 30);
      print_piece(screen, board.roll_text);
      end_line(screen);
      end_statement(runtime.flags, 30);
      board.roll_slot = board.roll_slot + 1.0f;
      end_statement(runtime.flags, 26);
    }
    board.roll_row = board.roll_row + 1.0f;
    end_statement(runtime.flags, 24);
  }
}

// USD comes first, CDR is worked from it, and ANL is what is left of 100. When ANL falls below the
// threshold, the correction is taken from CDR and ANL is worked out again, so the sum stays 100
// and USD is untouched. Later steps must use these corrected values.
void compute_alliance_shares(Runtime& runtime, BoardState& board) {
  const float p = board.clock_phase;
  board.usd_percent = usd_share(p);
  end_statement(runtime.flags, 34);
  board.cdr_percent = cdr_share(p, board.usd_percent);
  end_statement(runtime.flags, 35);
  board.anl_percent = anl_share(board.cdr_percent, board.usd_percent);
  end_statement(runtime.flags, 36);
  const bool anl_too_small = board.anl_percent < anl_threshold;
  end_statement(runtime.flags, 37);
  if (anl_too_small) {
    board.cdr_percent = board.cdr_percent - anl_correction;
    end_statement(runtime.flags, 37);
    board.anl_percent = anl_share(board.cdr_percent, board.usd_percent);
    end_statement(runtime.flags, 37);
  }
}

// Runs after the roll and before the bars, so an exit key ends the program with the rest of the
// cycle undrawn. text_equals gives a truth value, not a bool, hence the comparison with
// truth_true.
void take_key(Runtime& runtime, BoardState& board) {
  board.key_text = poll_key(runtime);
  end_statement(runtime.flags, 38);
  const bool exit_key = text_equals(board.key_text, text::exit_key) == truth_true;
  end_statement(runtime.flags, 39);
  if (exit_key) end_program(runtime);
}

// The screen is not cleared between cycles; the erase box over each bar removes what a taller one
// left. For CDR at 38 the height is 57: the front bar fills rows 133 to 190 and its erase box 132
// up to 90, the side bar rows 138 to 195 and its box 137 up to 95. Bars of up to 66 points keep
// below the top of the erase box.
void draw_alliance_bars(Runtime& runtime, const BoardState& board) {
  draw_box(runtime.screen, 20, 54, 555, 260, colour::frame, draw_mode_outline);
  end_statement(runtime.flags, 41);
  draw_alliance_bar(runtime, 42, bar_placement::cdr_side, colour::cdr_shade, board.cdr_percent);
  draw_alliance_bar(runtime, 43, bar_placement::anl_side, colour::anl_shade, board.anl_percent);
  draw_alliance_bar(runtime, 44, bar_placement::usd_side, colour::usd_shade, board.usd_percent);
  draw_alliance_bar(runtime, 45, bar_placement::cdr_front, colour::cdr, board.cdr_percent);
  draw_alliance_bar(runtime, 46, bar_placement::anl_front, colour::anl, board.anl_percent);
  draw_alliance_bar(runtime, 47, bar_placement::usd_front, colour::usd, board.usd_percent);
}

void compute_member_parties_and_seats(Runtime& runtime, BoardState& board) {
  const float p = board.clock_phase;
  // Within each alliance the last party takes the remainder, so it has to be computed last. At
  // phase 8640 a CDR of 38 splits into 25, 6 and 7, and a USD of 44 into 30 and 14.
  board.pntcd_percent = pntcd_share(p, board.cdr_percent);
  end_statement(runtime.flags, 48);
  board.pnl_percent = pnl_share(p, board.cdr_percent, board.pntcd_percent);
  end_statement(runtime.flags, 49);
  board.pnlcd_percent = pnlcd_share(board.cdr_percent, board.pnl_percent, board.pntcd_percent);
  end_statement(runtime.flags, 50);
  board.psdr_percent = psdr_share(p, board.usd_percent);
  end_statement(runtime.flags, 51);
  board.pd_percent = pd_share(board.usd_percent, board.psdr_percent);
  end_statement(runtime.flags, 52);
  // Needs all five shares above. The other parties' seats are cut to whole numbers, and the seats
  // this frees go to PAC and PL-93.
  board.pac_seats = pac_share_of_seats(allocated_seats(board.pntcd_percent, board.pnl_percent, board.pnlcd_percent,
                                                       board.psdr_percent, board.pd_percent));
  end_statement(runtime.flags, 53);
  board.pl93_seats = pl93_share_of_seats(allocated_seats(board.pntcd_percent, board.pnl_percent, board.pnlcd_percent,
                                                         board.psdr_percent, board.pd_percent),
                                         board.pac_seats);
  end_statement(runtime.flags, 54);
}

// seats_of gives the same figures here as inside allocated_seats, so the seven printed numbers add
// up to chamber_seats.
void print_seat_lines(Runtime& runtime, const BoardState& board) {
  // The member parties' seats are worked out again where they are printed.
  print_figure_line(runtime, 55, 14, 7, colour::cdr, text::pntcd, seats_of(board.pntcd_percent), nullptr);
  print_figure_line(runtime, 56, 15, 7, colour::cdr, text::pnl, seats_of(board.pnl_percent), nullptr);
  print_figure_line(runtime, 57, 16, 7, colour::cdr, text::pnlcd, seats_of(board.pnlcd_percent), nullptr);
  print_figure_line(runtime, 58, 14, 32, colour::anl, text::pac, board.pac_seats, nullptr);
  print_figure_line(runtime, 59, 15, 32, colour::anl, text::pl93, board.pl93_seats, nullptr);
  print_figure_line(runtime, 60, 14, 58, colour::usd, text::psdr, seats_of(board.psdr_percent), nullptr);
  print_figure_line(runtime, 61, 15, 58, colour::usd, text::pd, seats_of(board.pd_percent), nullptr);
}

// The blank at the end of the suffix covers the old percent sign when a share loses a digit, as
// from 10 to 9.
void print_alliance_lines(Runtime& runtime, const BoardState& board) {
  print_figure_line(runtime, 63, 5, 10, colour::cdr, text::cdr, board.cdr_percent, &text::percent);
  print_figure_line(runtime, 64, 5, 35, colour::anl, text::anl, board.anl_percent, &text::percent);
  print_figure_line(runtime, 65, 5, 60, colour::usd, text::usd, board.usd_percent, &text::percent);
}

// The third candidate comes first, since the remainder is what that share and ANL leave of 100. At
// phase 8640 with USD 44 and ANL 18, the third gets 40 and the remainder is 42.
void compute_candidate_shares(Runtime& runtime, BoardState& board) {
  const float p = board.clock_phase;
  board.third_candidate_percent = third_candidate_share(p, board.usd_percent);
  end_statement(runtime.flags, 66);
  board.candidate_remainder = candidate_remainder_of(board.third_candidate_percent, board.anl_percent);
  end_statement(runtime.flags, 67);
  board.first_candidate_percent = first_candidate_share(p, board.cdr_percent, board.candidate_remainder);
  end_statement(runtime.flags, 69);
  board.second_candidate_percent = second_candidate_share(board.third_candidate_percent, board.first_candidate_percent);
  end_statement(runtime.flags, 71);
}

void print_candidate_lines(Runtime& runtime, const BoardState& board) {
  print_figure_line(runtime, 72, 18, 2, colour::cdr, text::first_candidate, board.first_candidate_percent,
                    &text::percent);
  print_figure_line(runtime, 73, 19, 2, colour::anl, text::second_candidate, board.second_candidate_percent,
                    &text::percent);
  print_figure_line(runtime, 74, 20, 2, colour::usd, text::third_candidate, board.third_candidate_percent,
                    &text::percent);
}

// A share of 40 fills x = 220 to 340, and the erase box then clears 341 to 520, where a longer bar
// may have stood.
void draw_candidate_bars(Runtime& runtime, const BoardState& board) {
  draw_candidate_bar(runtime, 75, bar_placement::first_candidate, colour::cdr, board.first_candidate_percent);
  draw_candidate_bar(runtime, 76, bar_placement::second_candidate, colour::anl, board.second_candidate_percent);
  draw_candidate_bar(runtime, 77, bar_placement::third_candidate, colour::usd, board.third_candidate_percent);
}

void run_board_cycle(Runtime& runtime, BoardState& board, CountyData& county_data) {
  print_clock_lines(runtime);                        // lines 13-15
  read_reporting_clock(runtime, board);              // lines 16-21
  print_count_line(runtime, board);                  // line 22
  print_county_roll(runtime, board, county_data);    // lines 23-30
  compute_alliance_shares(runtime, board);           // lines 34-37
  take_key(runtime, board);                          // lines 38-39
  draw_alliance_bars(runtime, board);                // lines 41-47
  compute_member_parties_and_seats(runtime, board);  // lines 48-54
  print_seat_lines(runtime, board);                  // lines 55-61
  print_alliance_lines(runtime, board);              // lines 63-65
  compute_candidate_shares(runtime, board);          // lines 66-71
  print_candidate_lines(runtime, board);             // lines 72-74
  draw_candidate_bars(runtime, board);               // lines 75-77
}

// The state lives outside the loop because the freeze test and hour 10 both need the count of the
// cycle before. The loop has no exit of its own; the program ends from take_key.
void run_board(Runtime& runtime) {
  // Created when the board starts and kept for the whole run.
  BoardState board;
  // Its position does not matter between cycles, since the roll restores it before reading.
  CountyData county_data;
  draw_board_start_up(runtime);
  for (;;) run_board_cycle(runtime, board, county_data);
}
