#pragma once
// The results board: the start-up drawing once, then the board cycle for ever, from the wall clock
// alone. Runs on the program thread; the only way out is "!" and the end of the program.

#include "board/board_state.h"
#include "board/county_roll.h"
#include "runtime/runtime.h"

// Enters the board with a fresh BoardState; never returns.
[[noreturn]] void run_board(Runtime& runtime);

// The screen, palette, title, flag and base strips: lines 1 to 11.
void draw_board_start_up(Runtime& runtime);

// One board cycle (lines 13 to 77). Ends the program when the key it takes is "!".
void run_board_cycle(Runtime& runtime, BoardState& board, CountyData& county_data);

// The cycle's steps, in the order it takes them.
void print_clock_lines(Runtime& runtime);
void read_reporting_clock(Runtime& runtime, BoardState& board);
void print_count_line(Runtime& runtime, const BoardState& board);
void print_county_roll(Runtime& runtime, BoardState& board, CountyData& county_data);
void compute_alliance_shares(Runtime& runtime, BoardState& board);
void take_key(Runtime& runtime, BoardState& board);
void draw_alliance_bars(Runtime& runtime, const BoardState& board);
void compute_member_parties_and_seats(Runtime& runtime, BoardState& board);
void print_seat_lines(Runtime& runtime, const BoardState& board);
void print_alliance_lines(Runtime& runtime, const BoardState& board);
void compute_candidate_shares(Runtime& runtime, BoardState& board);
void print_candidate_lines(Runtime& runtime, const BoardState& board);
void draw_candidate_bars(Runtime& runtime, const BoardState& board);
