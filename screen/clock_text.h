#pragma once
// The local date and time of day as fixed-width texts, read anew at every call from the board's one
// clock: the wall clock, or a rehearsal clock chosen at start-up.

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/extended.h"
#include "core/host_flags.h"
#include "screen/text_value.h"

// Reads the calendar time in whole seconds since the epoch; -1 when the clock cannot be read.
using WallClock = std::int64_t (*)();

// The platform's clock.
std::int64_t read_system_clock();

// Replaces the clock that date_text and time_text read (tests drive the time through it);
// nullptr puts the platform's clock back.
void set_wall_clock(WallClock clock);

// The rehearsal clock: from `start_seconds` since the epoch it runs on `speed` times as fast as the
// steady clock, counted from this call, so that a change of the system clock does not move it, and
// holds at `last_seconds` once it gets there. Every second of it converts, -1 included. Chosen before
// the program thread starts; date_text and time_text read it from then on.
void use_rehearsal_clock(std::int64_t start_seconds, Extended speed, std::int64_t last_seconds);

// A rehearsal clock for boards in step: it reads `at_seconds` when the system clock reads
// `from_seconds`, and runs on from there at `speed` as the system clock goes, so that every board given
// the same moments shows the same second on machines whose clocks agree, whenever each started. Before
// `from_seconds` it shows the moments before `at_seconds`. It holds at `first_seconds` and
// `last_seconds`.
void use_anchored_clock(std::int64_t at_seconds, std::int64_t from_seconds, Extended speed, std::int64_t first_seconds,
                        std::int64_t last_seconds);

// Whole seconds since the epoch on a rehearsal clock that started at `start_seconds` and has run
// `elapsed_ns` nanoseconds of the steady clock at `speed`.
std::int64_t rehearsal_seconds(std::int64_t start_seconds, std::int64_t elapsed_ns, Extended speed);

// A reading of the rehearsal clock remembered: from `elapsed_from` to `elapsed_to` nanoseconds of the
// steady clock it reads `seconds`. The reading only ever grows with the elapsed time, so two that agree
// hold for every time between them.
struct KnownSecond {
  std::int64_t elapsed_from = 0, elapsed_to = -1;
  std::int64_t seconds = 0;
};

// rehearsal_seconds, taken from `known` where it covers `elapsed_ns`; otherwise worked out, and `known`
// then covers from there to a little before the next second, where the same arithmetic still agrees.
std::int64_t rehearsal_seconds_remembered(KnownSecond& known, std::int64_t start_seconds, std::int64_t elapsed_ns,
                                          Extended speed);

// Whole seconds since the epoch on an anchored clock that reads `at_seconds` at `from_seconds`, when
// the system clock reads `now_seconds` and `now_ns` nanoseconds: before `from_seconds` as well.
std::int64_t anchored_seconds(std::int64_t at_seconds, std::int64_t from_seconds, std::int64_t now_seconds,
                              std::int64_t now_ns, Extended speed);

// The board's clock as a rest in the key poll needs it: the second it reads now, how long until it
// reads the next, and how long its seconds last. until_next is none for a clock set with
// set_wall_clock, which cannot be foreseen; a clock held at its last second says a second.
struct ClockTick {
  std::int64_t second = 0;
  std::optional<std::chrono::nanoseconds> until_next;
  std::chrono::nanoseconds second_length{1000000000};
};
ClockTick read_clock_tick();

// On a clock `fraction` of the way through its second, where a second lasts `second_length`: the time
// until the next.
std::chrono::nanoseconds time_to_next_second(Extended fraction, std::chrono::nanoseconds second_length);

// "MM-DD-YYYY"; the empty text and error 5 when the clock or its local conversion fails, or gives a
// year outside 0 to 9999.
TextValue date_text(HostFlags& flags);

// "HH:MM:SS" on a 24-hour clock; the empty text and error 5 when the clock or its conversion fails.
TextValue time_text(HostFlags& flags);
