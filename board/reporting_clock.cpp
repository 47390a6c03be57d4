/*
 * Cuts two-digit fields out of the clock text and turns them into the phase and the raw county
 * counts, which the caller still has to clamp.
 */
#include "board/reporting_clock.h"

#include "screen/clock_text.h"

namespace {

Extended time_field(HostFlags& flags, std::int32_t start) {
  return text_to_number(mid_text(time_text(flags), start, 2));
}

}  // namespace

Extended clock_hours(HostFlags& flags) { return time_field(flags, 1); }
Extended clock_minutes(HostFlags& flags) { return time_field(flags, 4); }
Extended clock_seconds(HostFlags& flags) { return time_field(flags, 7); }

float live_clock_phase(Extended hours, Extended minutes, Extended seconds) {
  return static_cast<float>(hours * 360 + minutes * 60 + seconds);
}

float counties_before_ten(Extended hours, Extended minutes) {
  return static_cast<float>(hours * 10 + 40 + int_part(minutes / 6));
}

// At 21:30 this gives 10 + 5 = 15, at 19:59 it gives -10 + 9 = -1.
float counties_after_ten(Extended hours, Extended minutes) {
  return static_cast<float>((hours - 20) * 10 + int_part(minutes / 6));
}
