#include "runtime/checkpoint.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "runtime/message_box.h"

namespace {

// The run has failed where its error report could not be shown or made: the exit sequence ends it
// with status 1 once the program thread has stopped here.
[[noreturn]] void end_run_as_failed(HostFlags& flags) {
  flags.exit_status.store(1);
  request_exit(flags);
  acknowledge_stop(flags);
}

}  // namespace

void sleep_milliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::int64_t steady_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t steady_milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void check_events(HostFlags& flags, std::uint32_t line) {
  flags.event_pending.store(0);
  while ((flags.paused.load() & 1) != 0 || flags.stop_requested.load() != 0) {
    if (flags.stop_requested.load() != 0) acknowledge_stop(flags);
    // Where the pause's end and the run's end wake the program, it sleeps until they come.
    const auto look =
        flags.program_wake.descriptor >= 0 ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(10);
    take_wake_ups(flags.program_wake);
    if ((flags.paused.load() & 1) != 0 && flags.stop_requested.load() == 0) {
      flags.program_waiting.store(1);
      sleep_until_woken(flags.program_wake, std::chrono::steady_clock::now() + look);
    }
  }
  flags.program_waiting.store(0);
  flags.program_beat_ns.store(steady_nanoseconds());  // a sign of life for a watchdog
  if (flags.pending_error.load() != 0) {
    flags.error_line.store(line);
    report_error(flags);
  }
}

void acknowledge_stop(HostFlags& flags) {
  flags.program_stopped.store(1);
  while (flags.stop_requested.load() == 0) sleep_milliseconds(16);
  for (;;) sleep_milliseconds(16);  // the exit sequence ends the process meanwhile
}

const char* error_message(std::uint32_t code) {
  switch (code) {
    case error_out_of_data:
      return "Out of DATA";
    case error_illegal_function_call:
      return "Illegal function call";
    default:
      return "Unprintable error";
  }
}

std::optional<std::string> error_report_text(std::uint32_t line, std::uint32_t code) {
  return format_text("Line: %u (in %s)\n%s%s", line, "main module", error_message(code), "\nContinue?");
}

std::optional<std::string> error_report_title(std::uint32_t code) {
  return format_text("%s%u", "Unhandled Error #", code);
}

void report_error(HostFlags& flags) {
  const std::uint32_t code = flags.pending_error.load();
  std::optional<std::string> text, title;
  try {
    text = error_report_text(flags.error_line.load(), code);
    title = error_report_title(code);
  } catch (const std::bad_alloc&) {
    // Without the report there is no answer to wait for: the run has failed.
    _exit(1);
  }
  if (!text || !title) {
    std::fprintf(stderr, "Unhandled Error #%u in line %u\n", code, flags.error_line.load());
    end_run_as_failed(flags);
  }
  flags.report_open.store(1);
  const BoxAnswer answer = show_message_box(*title, *text, BoxButtons::yes_no, BoxOwner::program_window);
  flags.report_open.store(0);
  if (answer == BoxAnswer::yes) {
    flags.pending_error.store(0);
    return;
  }
  // A report nobody saw is no answer: its text is on the error output, and the run has failed.
  if (answer == BoxAnswer::not_shown) end_run_as_failed(flags);
  request_exit(flags);
  acknowledge_stop(flags);
}
