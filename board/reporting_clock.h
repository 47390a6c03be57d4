#pragma once
// The board's only input: the time of day, read as hours, minutes and seconds, each from a reading of
// the clock of its own, and worked in x87 extended precision.

#include "core/host_flags.h"
#include "screen/text_value.h"

// Each reads the clock anew: the hours, minutes or seconds of time_text.
Extended clock_hours(HostFlags& flags);
Extended clock_minutes(HostFlags& flags);
Extended clock_seconds(HostFlags& flags);

// hours x 360 + minutes x 60 + seconds: an hour counts 360, so the phase falls back at each full hour.
float live_clock_phase(Extended hours, Extended minutes, Extended seconds);

// The phase that stands still while all counties have reported: 24 x 360.
inline constexpr float frozen_clock_phase = 8640;
inline constexpr float county_total = 40;

// Counties reported before 10:00, on the night's count: 40 and more, which the clamp cuts to 40.
float counties_before_ten(Extended hours, Extended minutes);
// Counties reported after 10:59: one more every six minutes from 20:06, negative before 20:00.
float counties_after_ten(Extended hours, Extended minutes);
