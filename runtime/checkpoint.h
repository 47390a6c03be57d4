#pragma once
// The checkpoint the program thread passes after a statement whenever event_pending is set: it holds
// the program while paused, stops it for good when the process is ending, and reports a pending
// run-time error under the statement's line number.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/host_flags.h"

void sleep_milliseconds(int milliseconds);

// Milliseconds on the steady clock, which no change of the system clock moves.
std::int64_t steady_milliseconds();
std::int64_t steady_nanoseconds();  // likewise, as the program's rests keep it

// Returns when the program may go on with the next statement; does not return when the process stops.
void check_events(HostFlags& flags, std::uint32_t line);

// After every statement of the program, its only cost while nothing waits: the program pauses, stops
// or reports a run-time error here, under the statement's `line`.
inline void end_statement(HostFlags& flags, std::uint32_t line) {
  if (flags.event_pending.load() != 0) check_events(flags, line);
}

// Tells the exit sequence that the program thread has stopped, then waits for the process to end.
[[noreturn]] void acknowledge_stop(HostFlags& flags);

// Shows the pending error and its line; Yes clears it, No ends the program. A report that cannot be
// shown or made ends it with status 1, its text on the error output.
void report_error(HostFlags& flags);

// printf-style formatting into a string; nothing where the C library cannot format it (it gives a
// negative length).
template <typename... Args>
std::optional<std::string> format_text(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length < 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (std::snprintf(text.data(), text.size() + 1, format, args...) != length) return std::nullopt;
  return text;
}

// "Out of DATA", "Illegal function call", or "Unprintable error" for any other code.
const char* error_message(std::uint32_t code);

// "Line: 22 (in main module)\nIllegal function call\nContinue?"
std::optional<std::string> error_report_text(std::uint32_t line, std::uint32_t code);

// "Unhandled Error #5"
std::optional<std::string> error_report_title(std::uint32_t code);
