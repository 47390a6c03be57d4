#pragma once
// The local date and time of day as fixed-width texts, read anew from the wall clock at every call.

#include <cstdint>

#include "core/host_flags.h"
#include "screen/text_value.h"

// Reads the calendar time in whole seconds since the epoch; -1 when the clock cannot be read.
using WallClock = std::int64_t (*)();

// The platform's clock.
std::int64_t read_system_clock();

// Replaces the clock that date_text and time_text read (tests drive the time through it);
// nullptr puts the platform's clock back.
void set_wall_clock(WallClock clock);

// "MM-DD-YYYY"; the empty text and error 5 when the clock or its local conversion fails.
TextValue date_text(HostFlags& flags);

// "HH:MM:SS" on a 24-hour clock; the empty text and error 5 when the clock or its conversion fails.
TextValue time_text(HostFlags& flags);
