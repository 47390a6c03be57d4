/*
 * Turns a clock phase into the board's figures: sine and cosine waves move the USD and CDR shares,
 * and from these follow ANL, the member parties, the seats and the candidates. In each group one
 * member is computed as the remainder, so the group adds up to its whole. Nothing is stored, so
 * equal arguments give equal figures.
 */
#include "board/vote_model.h"

#include <cmath>

#include "screen/text_value.h"

// Every intermediate is a named float or a float expression: with SSE arithmetic and no contraction,
// each operation rounds to single where it stands.

float single_sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float single_cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

// Stays within 33 to 47. At phase 8640 the wave is about 4.6, cut to 4, which gives 44.
float usd_share(float p) { return 40.0f + int_part(7.0f * single_cos((5000.0f + p) / 80.0f)); }

// With USD 44 at phase 8640: -9.0 + 37.3 + 10 = 38.3, cut to 38.
float cdr_share(float p, float usd) {
  const float wave = single_sin((5000.0f + p) / 100.0f) * ((100.0f - usd) / 6.0f);
  const float two_thirds = ((100.0f - usd) / 3.0f) * 2.0f;
  return int_part(wave + two_thirds + 10.0f);
}

float anl_share(float cdr, float usd) { return 100.0f - (cdr + usd); }

float pntcd_share(float p, float cdr) { return int_part(cdr / 2.0f + single_cos(p / 230.0f) * (cdr / 6.0f)); }

float pnl_share(float p, float cdr, float pntcd) {
  return int_part((cdr - pntcd) / 2.0f) + int_part(int_part((cdr - pntcd) / 4.0f) * single_sin(p / 120.0f));
}

float pnlcd_share(float cdr, float pnl, float pntcd) { return cdr - (pnl + pntcd); }

float psdr_share(float p, float usd) { return int_part((usd / 3.0f) * 2.0f + single_cos(p / 190.0f) * (usd / 4.0f)); }

float pd_share(float usd, float psdr) { return usd - psdr; }

float seats_of(float percent) { return int_part(chamber_seats * (percent / 100.0f)); }

float allocated_seats(float pntcd, float pnl, float pnlcd, float psdr, float pd) {
  return seats_of(pntcd) + seats_of(pnl) + seats_of(pnlcd) + seats_of(psdr) + seats_of(pd);
}

float pac_share_of_seats(float allocated) { return int_part((chamber_seats - allocated) / 2.0f); }

float pl93_share_of_seats(float allocated, float pac) { return chamber_seats - (allocated + pac); }

float third_candidate_share(float p, float usd) {
  // Above 43 the base is a fixed 44 and the wave is subtracted: 44 - 4 = 40 at phase 8640.
  if (usd > 43.0f) return 44.0f - int_part(5.0f * single_sin(p / 90.0f));
  return usd + int_part(5.0f * single_sin(p / 90.0f));
}

float candidate_remainder_of(float third, float anl) { return 100.0f - (third + anl); }

float first_candidate_share(float p, float cdr, float remainder) {
  if (cdr > 43.0f) return 44.0f - int_part(5.0f * single_sin(p / 90.0f));
  return remainder + int_part(5.0f * single_cos(p / 90.0f));
}

// When the first share was built on the remainder, this comes to the ANL share less the cosine
// step.
float second_candidate_share(float third, float first) { return (100.0f - third) - first; }
