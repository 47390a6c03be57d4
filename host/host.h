#pragma once
// The host: start-up, the program, frame and window threads, and the exit sequence that ends the process.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/frames.h"
#include "host/monitors.h"
#include "host/presentation.h"
#include "runtime/runtime.h"

// The service manager that started the board, where one listens: what it has been told, and its
// watchdog's interval, where it watches.
struct ServiceWatch {
  bool listening = false;                          // set at start-up
  std::chrono::microseconds watchdog_interval{0};  // 0: no watchdog
  std::int64_t window_turn_at_most_ms = 0;         // 0: the window thread sleeps as long as nothing needs it
  std::atomic<std::int64_t> window_turn_ns{0};     // the steady clock when the window thread last came round
  bool ready_told = false;                         // window thread: the first picture has been shown
  // A look of the watchdog and the run's end take turns, so that nothing says alive once it has ended.
  std::mutex telling;
  bool ended = false;  // under `telling`
};

// Everything the three threads share, created once at start-up and never released: the process exit
// ends the threads that use it.
struct Host {
  Runtime runtime;
  FrameSlots frames;
  Presentation presentation;                 // window thread only
  std::vector<std::uint32_t> window_icon;    // as adopt_program_window takes it; empty for none
  std::optional<AskedPlace> asked_place;     // where -geometry puts the window; none: the window system's choice
  std::optional<ScreenLayout> start_layout;  // the screen and its monitors at start; none without a display
  std::optional<std::string> monitor;        // the monitor --monitor chose, by name or number; none: any
  std::int32_t asked_scale = 1;              // the scale --scale asked for
  bool scale_auto = false;                   // --scale auto: the largest that fits the window's monitor
  // --power-save: each thread sleeps until it is needed. The frame thread wakes the window thread with
  // each new frame and at the end of a pause.
  bool saving_power = false;
  Wakeup window_wake;
  ServiceWatch service;
};

// Reads the command line first: --help and --version print and end with status 0, an unknown option
// prints the usage on the error output and ends with status 2, --full-screen starts in that step. Then
// starts the program thread with `program`, then the frame thread, then opens the window with
// `window_icon` (its sizes one after another, each as its width, its height and its pixels row by row,
// 0xAARRGGBB; empty for none) and runs its event loop on the calling thread. Does not return: the
// process ends through the exit sequence, or with status 1 when the display cannot give the window.
[[noreturn]] void run_host(int argc, char** argv, ProgramMain program,
                           const std::vector<std::uint32_t>& window_icon = {});

// The frame thread's ending: asks the program thread to stop, waits for it to acknowledge at the end
// of its current statement, and ends the process with status 0, or 1 where the run has failed (an
// error report that could not be shown).
[[noreturn]] void run_exit_sequence(HostFlags& flags);

// The window thread, each time round its event loop: a sign of life for the watchdog.
void note_window_turn(Host& host);
