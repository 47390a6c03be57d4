#include "host/host.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "host/command_line.h"
#include "host/keyboard.h"
#include "host/platform.h"
#include "host/service_manager.h"
#include "host/timings.h"
#include "host/watchdog.h"
#include "host/window.h"
#include "runtime/checkpoint.h"
#include "runtime/message_box.h"
#include "screen/clock_text.h"

namespace {

// Which store failed, in the "Critical Error #" title: here, the program's memory as a whole.
constexpr int memory_store_number = 7;

// Runs on whichever thread failed to allocate. The box itself may need memory: a second failure, or
// one on another thread meanwhile, ends at once.
void on_out_of_memory() {
  static std::atomic_flag reporting = ATOMIC_FLAG_INIT;
  if (!reporting.test_and_set()) {
    char title[32];
    std::snprintf(title, sizeof title, "Critical Error #%d", memory_store_number);
    show_message_box(title, "Out of memory", BoxButtons::ok, BoxOwner::program_window);
  }
  _exit(1);
}

const char* program_name_for_messages = "election-board";

struct ThreadStart {
  void (*run)(Host&);
  Host* host;
  const char* name;
};

void* thread_entry(void* argument) {
  const ThreadStart start = *static_cast<ThreadStart*>(argument);
  delete static_cast<ThreadStart*>(argument);
  pthread_setname_np(pthread_self(), start.name);  // as tools such as top -H show it
  start.run(*start.host);
  return nullptr;
}

// A detached thread at the platform's normal priority, set explicitly rather than inherited.
void start_thread(void (*run)(Host&), Host& host, const char* name) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
  sched_param normal{};
  normal.sched_priority = 0;
  pthread_attr_setschedparam(&attributes, &normal);
  pthread_t thread;
  const int failure = pthread_create(&thread, &attributes, thread_entry, new ThreadStart{run, &host, name});
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    // Refused for want of room for its stack, where the address space is limited, say what is short.
    const char* const shortage = failure == EAGAIN || failure == ENOMEM ? shortage_of_resources() : nullptr;
    std::fprintf(stderr, "%s: the %s thread could not be started: %s\n", program_name_for_messages, name,
                 shortage != nullptr ? shortage : std::strerror(failure));
    _exit(1);
  }
}

ProgramMain program_main = nullptr;

void run_program(Host& host) {
  program_main(host.runtime);
  // A program that comes to its end ends the run, as after the last key.
  request_exit(host.runtime.flags);
  acknowledge_stop(host.runtime.flags);
}

// The frame thread's end of the run: a service manager is told first, and hears nothing more after.
[[noreturn]] void end_run(Host& host) {
  {
    const std::lock_guard telling(host.service.telling);
    host.service.ended = true;
    if (host.service.listening) tell_service_manager("STOPPING=1");
  }
  run_exit_sequence(host.runtime.flags);
}

// The watchdog's thread: looks at the signs of life eight times an interval and tells the service
// manager the board is alive where they show it. A program thread that is awake is asked each time to
// pass its checkpoint, and answers by the next look; one at rest, paused or at an error report waits
// where it may. The flag is not a wake-up: a rest goes on undisturbed.
void run_watchdog(Host& host) {
  const WatchdogTimes times = watchdog_times(host.service.watchdog_interval);
  HostFlags& flags = host.runtime.flags;
  for (;;) {
    std::this_thread::sleep_for(times.look_every);
    LifeSigns signs;
    signs.now = steady_nanoseconds();
    signs.window_turn = host.service.window_turn_ns.load();
    signs.program_beat = flags.program_beat_ns.load();
    signs.program_waiting =
        host.runtime.rest.resting.load() != 0 || flags.program_waiting.load() != 0 || flags.report_open.load() != 0;
    if (!signs.program_waiting) flags.event_pending.store(1);
    const std::lock_guard telling(host.service.telling);
    if (host.service.ended) return;
    if (shows_life(signs, times.signs_fresh_for)) tell_service_manager("WATCHDOG=1");
  }
}

// Saving power, the frame thread sleeps until the program rests, a lock key changes, the window asks
// for a frame, or the program asks for a surface change or the run's end, as plan_frame_pass decides.
void run_frame_passes_saving_power(Host& host) {
  HostFlags& flags = host.runtime.flags;
  ProgramRest& rest = host.runtime.rest;
  FramePassView view;
  for (;;) {
    if (flags.close_requested.load() != 0 || flags.exit_requested.load() != 0) end_run(host);
    view.now = steady_nanoseconds();
    view.rests = rest.rests.load();
    view.resting = rest.resting.load() != 0;
    view.awake_since = rest.awake_since_ns.load();
    view.rebuild_asked = host.frames.cache.force_rebuild.load() != 0;
    view.paused = (flags.paused.load() & 1) != 0;
    const FramePassPlan plan = plan_frame_pass(view);
    const std::int64_t shown_before = host.frames.latest_frame.load();
    if (plan.build_at_rest) {
      const std::lock_guard reading(rest.reading);
      if (rest.resting.load() != 0) {
        view.rests_built = rest.rests.load();
        build_frame(host.frames, host.runtime.screen);
        view.last_build = view.now;
      }
    } else if (plan.build_as_it_stands) {
      build_frame(host.frames, host.runtime.screen);
      view.last_build = view.now;
    }
    if (host.frames.latest_frame.load() != shown_before) wake(host.window_wake);
    if (plan.build_at_rest || plan.build_as_it_stands) continue;  // the next plan says how long to sleep
    wait_for_lock_change(flags.frame_wake,
                         std::chrono::steady_clock::time_point(std::chrono::nanoseconds(plan.sleep_until)));
    take_wake_ups(flags.frame_wake);
    if (flags.close_requested.load() != 0 || flags.exit_requested.load() != 0) end_run(host);
    grant_surface_change(host.runtime.screen);
    const std::uint8_t paused = flags.paused.load();
    sync_lock_keys(host.runtime.held_keys, flags, read_lock_states());
    if (flags.paused.load() != paused) wake(host.window_wake);  // a pause's end shows the newest frame
  }
}

void run_frame_passes(Host& host) {
  if (host.saving_power) run_frame_passes_saving_power(host);
  HostFlags& flags = host.runtime.flags;
  int phase = 0;
  for (;;) {
    if (flags.close_requested.load() != 0) end_run(host);
    sleep_milliseconds(static_cast<int>(timings::in_ms(timings::frame_pass_pace - timings::frame_pass_last_part)));
    sleep_milliseconds(static_cast<int>(timings::in_ms(timings::frame_pass_last_part)));
    if (flags.exit_requested.load() != 0) end_run(host);
    phase ^= 1;
    if (phase == 1)
      build_frame(host.frames, host.runtime.screen);
    else
      sync_lock_keys(host.runtime.held_keys, flags, read_lock_states());
  }
}

}  // namespace

void run_exit_sequence(HostFlags& flags) {
  flags.stop_requested.store(1);
  signal_event(flags);
  // An error report holds the program thread until it is answered. The run ends without that answer
  // (the window's close, Alt+F4, Break): the report goes with the process.
  while (flags.program_stopped.load() == 0 && flags.report_open.load() == 0)
    sleep_milliseconds(static_cast<int>(timings::in_ms(timings::exit_look_every)));
  std::fflush(nullptr);
  // Not exit(): the toolkit's exit-time clean-up would race its own event loop on the window thread.
  _exit(flags.exit_status.load());
}

void note_window_turn(Host& host) { host.service.window_turn_ns.store(steady_nanoseconds()); }

void run_host(int argc, char** argv, ProgramMain program, const std::vector<std::uint32_t>& window_icon) {
  const CommandLine command_line = parse_command_line(argc, argv);
  const char* const program_name = argc > 0 ? argv[0] : "election-board";
  program_name_for_messages = program_name;
  switch (command_line.action) {
    case CommandLine::Action::help:
      std::fputs(usage_text().c_str(), stdout);
      std::exit(0);
    case CommandLine::Action::version:
      std::fputs(version_text().c_str(), stdout);
      std::exit(0);
    case CommandLine::Action::usage_error:
      std::fprintf(stderr, "%s: %s\n%s", program_name, command_line.error.c_str(), usage_text().c_str());
      std::exit(2);
    case CommandLine::Action::run:
      break;
  }
  // The board's one clock, chosen before the program thread starts and never changed after.
  if (wants_rehearsal_clock(command_line)) {
    const std::int64_t now = read_system_clock();
    const std::optional<std::int64_t> start = command_line.at ? local_seconds(*command_line.at, now) : now;
    if (!start) {
      std::fprintf(stderr, "%s: --at: that local time cannot be converted\n", program_name);
      std::exit(2);
    }
    const Extended speed = command_line.speed.value_or(1);
    if (command_line.from) {
      const std::optional<std::int64_t> from = local_seconds(*command_line.from, now);
      if (!from) {
        std::fprintf(stderr, "%s: --from: that local time cannot be converted\n", program_name);
        std::exit(2);
      }
      use_anchored_clock(*start, *from, speed, first_board_second(now), last_board_second(now));
    } else {
      use_rehearsal_clock(*start, speed, last_board_second(now));
    }
  }
  // The board keeps nothing between runs, so the GL driver's shader cache on disk stays off unless the
  // user asks for it. Set before any thread starts: the environment is not safe to change beside them.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  // Mesa's software driver otherwise starts a thread for every processor and wakes them all for each
  // picture; one rectangle a picture, a few times a second, costs less with two.
  setenv("LP_NUM_THREADS", "2", 0);
  // The toolkit opens the display -display names; the keys' and the message boxes' own connections
  // must go to the same one.
  if (command_line.display) setenv("DISPLAY", command_line.display->c_str(), 1);
  // With no display named there is none to open: say so plainly, before the toolkit says it its way.
  if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0') {
    std::fprintf(stderr, "%s: no X display to open: DISPLAY is not set and -display names none\n", program_name);
    std::exit(1);
  }
  // The GL driver takes and frees a frame-sized block for each texture it is given. With the default
  // sliding threshold those come from the heap after the first, whose pieces then stay taken over a
  // long run; a fixed threshold keeps them mapped apart and handed back at once, so memory stays flat.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // The shared state starts all zero; the default palette and the glyphs are constant data.
  std::set_new_handler(on_out_of_memory);
  start_display_services(program_name);
  set_message_box_service(show_display_message_box);
  // Not exit(): its clean-up wants descriptors or memory too, which is what the start lacked.
  if (!open_keyboard_connection()) _exit(1);
  // The screen as the window will open on it. A monitor that is not there is the command line's
  // fault, found before any thread starts.
  std::optional<ScreenLayout> layout = screen_layout_now();
  if (command_line.monitor) {
    if (layout && !find_monitor(layout->monitors, *command_line.monitor)) {
      std::fprintf(stderr, "%s: --monitor: there is no monitor \"%s\"; %s\n", program_name,
                   command_line.monitor->c_str(), monitor_list_text(layout->monitors).c_str());
      std::exit(2);
    }
  }
  Host& host = *new Host;  // its screen is the 640 x 400 start-up text screen
  host.window_icon = window_icon;
  host.asked_place = command_line.geometry;
  host.start_layout = std::move(layout);
  host.monitor = command_line.monitor;
  host.asked_scale = command_line.scale;
  host.scale_auto = command_line.scale_auto;
  if (command_line.full_screen) start_in_full_screen(host.presentation, *command_line.full_screen);
  set_window_scale(host.presentation, command_line.scale);
  if (command_line.power_save) {
    // Where the wake-ups cannot be had, the program's cycles are only paced, as they once were.
    if (open_wakeup(host.runtime.flags.program_wake) && open_wakeup(host.runtime.flags.frame_wake) &&
        open_wakeup(host.window_wake)) {
      host.saving_power = true;
      host.runtime.pacing.until_change = true;
      host.runtime.rest.awake_since_ns.store(steady_nanoseconds());
      wake_on_lock_changes(host.runtime.flags.frame_wake);
      host.runtime.held_keys.on_change = &host.runtime.flags.program_wake;
    } else {
      host.runtime.flags.program_wake = host.runtime.flags.frame_wake = host.window_wake = Wakeup{};
      host.runtime.pacing.period = power_save_poll_period;
    }
  }
  // A service manager that watches hears from a thread of the watchdog's own; the start counts as a
  // sign of life of both threads it watches.
  host.service.listening = service_manager_listening();
  if (const std::optional<std::chrono::microseconds> interval = service_watchdog_interval()) {
    host.service.watchdog_interval = *interval;
    host.service.window_turn_at_most_ms = watchdog_times(*interval).window_turn_at_most.count();
    host.service.window_turn_ns.store(steady_nanoseconds());
    host.runtime.flags.program_beat_ns.store(steady_nanoseconds());
  }
  // The keys already held; the key buffer starts empty.
  capture_start_keys(KeyTargets{host.runtime, host.presentation, host.frames.cache}, read_start_keys());
  empty_key_buffer(host.runtime.keys);
  // The program thread draws before the window exists; the frame thread follows it.
  program_main = program;
  start_thread(run_program, host, "program");
  host.runtime.screen.frame_thread_started.store(1);
  start_thread(run_frame_passes, host, "frames");
  if (host.service.watchdog_interval.count() > 0) start_thread(run_watchdog, host, "watchdog");
  // The window and its event loop, on this thread for good.
  run_window(host, argc, argv);
}
