#include "runtime/end_program.h"

#include <thread>

#include "runtime/checkpoint.h"
#include "screen/text_print.h"

void show_end_prompt(Screen& screen) {
  Surface& surface = *screen.surface;
  const auto bottom = static_cast<std::int16_t>(surface.text_rows);
  surface.top_row = bottom;
  surface.bottom_row = bottom;
  surface.cursor.row = bottom;
  surface.cursor.column = 1;
  surface.cursor.wrap_pending = 0;
  // The line end scrolls the one-row region, which fills the row with the background.
  print_text(screen, "", true);
  print_text(screen, "Press any key to continue", false);
}

void end_program(Runtime& runtime) {
  HostFlags& flags = runtime.flags;
  show_end_prompt(runtime.screen);
  flags.program_waiting.store(1);  // for the key, as long as it takes
  while (!poll_key(runtime).empty()) std::this_thread::yield();
  do {
    sleep_milliseconds(100);
    if (flags.stop_requested.load() != 0) acknowledge_stop(flags);
  } while (poll_key(runtime).empty());
  request_exit(flags);
  acknowledge_stop(flags);
}
