#pragma once
// The board's variables: created once when the board starts, every number 0 and every text empty.
// Every number is single precision, also where it only ever holds whole numbers: the vote figures
// come out differently at some clock phases when they are worked in double.

#include "screen/text_value.h"

struct BoardState {
  float clock_phase = 0;        // hours x 360 + minutes x 60 + seconds, or 8640 while all have reported
  float counties_reported = 0;  // 0 to 40; the freeze test reads the previous cycle's value
  float county_counter = 0;     // running number of the county being placed in the roll
  float roll_row = 0;           // 1 to 6; the screen row is roll_row + 22
  float roll_slot = 0;          // 1 to 7 within a roll row
  TextValue roll_text;          // the roll row being built
  TextValue county_name;        // the name last read from the county list
  float usd_percent = 0;
  float cdr_percent = 0;
  float anl_percent = 0;
  TextValue key_text;                                           // the key taken in this cycle
  float pntcd_percent = 0, pnl_percent = 0, pnlcd_percent = 0;  // CDR's member parties
  float psdr_percent = 0, pd_percent = 0;                       // USD's member parties
  float pac_seats = 0, pl93_seats = 0;                          // ANL's members share what is left
  float third_candidate_percent = 0;
  float candidate_remainder = 0;
  float first_candidate_percent = 0;
  float second_candidate_percent = 0;
};
