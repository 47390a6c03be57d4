#pragma once
// The vote model: every figure of the board as a fixed function of the clock phase p. Each operation
// is one single-precision operation in the order written, and sin and cos are those of a single,
// rounded to single. All results are whole numbers.

// Alliance shares.
float usd_share(float p);
float cdr_share(float p, float usd);
float anl_share(float cdr, float usd);  // what CDR and USD leave of 100
inline constexpr float anl_threshold = 5;
inline constexpr float anl_correction = 5;  // taken from CDR when ANL falls below the threshold

// CDR's members PNTCD, PNL and PNL-CD; USD's members PSDR and PD.
float pntcd_share(float p, float cdr);
float pnl_share(float p, float cdr, float pntcd);
float pnlcd_share(float cdr, float pnl, float pntcd);
float psdr_share(float p, float usd);
float pd_share(float usd, float psdr);

// Seats in the chamber of 343.
inline constexpr float chamber_seats = 343;
float seats_of(float percent);
// The seats of the five member parties above, added in the order PNTCD, PNL, PNL-CD, PSDR, PD.
float allocated_seats(float pntcd, float pnl, float pnlcd, float psdr, float pd);
// ANL's members share the rest: PAC the lower half, PL-93 what remains.
float pac_share_of_seats(float allocated);
float pl93_share_of_seats(float allocated, float pac);

// Presidential candidates: the first in CDR's colours, the second in ANL's, the third in USD's.
float third_candidate_share(float p, float usd);
float candidate_remainder_of(float third, float anl);
float first_candidate_share(float p, float cdr, float remainder);
float second_candidate_share(float third, float first);

// The sine and cosine of a single, worked in double and rounded to single.
float single_sin(float x);
float single_cos(float x);
