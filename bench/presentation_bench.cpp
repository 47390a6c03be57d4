// What presenting costs, measured on an X server of our own over 10 s from the per-thread CPU times.
// The real board, live at 22:31 on election night (its picture changes about once a second), in its
// window and full screen at 1920 x 1080: its GL driver's threads against 5% of one core, its window
// thread against 1% and its frame thread against 0.5%, each the median of five runs, beside what the
// frame pass's sleeps alone cost a thread of this machine meanwhile. Resident memory (the median over the span) of
// a program presenting a surface that changes once a second, and of the real board at steady state,
// beside a trivial freeglut program presenting the same frame size 60 times a second in the same run:
// at most 5 MB more. And the live board saving power (--power-save, its own clock at 22:31): the whole
// process against 3% of a core and its program thread against 1%, where without the option the
// program thread takes a core.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_report.h"
#include "tests/support/board_window.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

// CPU seconds of each thread of a process, by thread name; threads of the same name add up. From the
// scheduler's own count of the time each thread ran (schedstat), which is exact, where the clock-tick
// counts of stat charge whole ticks to whichever thread they happen to find running.
std::map<std::string, double> thread_cpu_seconds(pid_t pid) {
  std::map<std::string, double> seconds;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return seconds;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream name_file(task + "/comm"), schedstat(task + "/schedstat");
    std::string name;
    double nanoseconds = 0;
    if (!std::getline(name_file, name) || !(schedstat >> nanoseconds)) continue;
    if (name.rfind("llvmpipe", 0) == 0) name = "llvmpipe";  // the GL driver's workers
    seconds[name] += nanoseconds / 1e9;
  }
  closedir(directory);
  return seconds;
}

double resident_megabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

struct Measured {
  std::map<std::string, double> core_share;  // per thread name, fraction of one core
  double resident_mb = 0;
};

// The frame pass's timing alone, its sleeps of 15 ms and 1 ms and nothing else, on a thread of the
// bench while the program runs: what waking that often costs this machine, under the same load.
class PassTimingAlone {
 public:
  PassTimingAlone()
      : thread_([this] {
          pthread_setname_np(pthread_self(), name);
          while (!stop_.load()) {
            std::this_thread::sleep_for(15ms);
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~PassTimingAlone() {
    stop_.store(true);
    thread_.join();
  }
  static double seconds() {
    const auto own = thread_cpu_seconds(getpid());
    const auto found = own.find(name);
    return found == own.end() ? 0 : found->second;
  }
  static constexpr const char* name = "pass-timing";

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Measured measure(const std::vector<std::string>& command, std::chrono::seconds span,
                 const std::vector<std::string>& environment = {}) {
  ChildProcess process(command, environment);
  PassTimingAlone timing_alone;
  std::this_thread::sleep_for(2s);  // past start-up
  const double timing_before = PassTimingAlone::seconds();
  const auto before = thread_cpu_seconds(process.pid());
  const auto start = std::chrono::steady_clock::now();
  // Resident memory moves by a megabyte or so as the GL driver works: take the median of samples.
  std::vector<double> resident;
  while (std::chrono::steady_clock::now() - start < span) {
    std::this_thread::sleep_for(250ms);
    resident.push_back(resident_megabytes(process.pid()));
  }
  const auto after = thread_cpu_seconds(process.pid());
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Measured measured;
  for (const auto& [name, seconds] : after) {
    const auto earlier = before.find(name);
    measured.core_share[name] = (seconds - (earlier == before.end() ? 0 : earlier->second)) / elapsed;
  }
  measured.core_share[PassTimingAlone::name] = (PassTimingAlone::seconds() - timing_before) / elapsed;
  std::sort(resident.begin(), resident.end());
  measured.resident_mb = resident[resident.size() / 2];
  return measured;
}

Measured ours, trivial, board;
std::vector<Measured> live, live_full_screen, live_power_save;  // five runs each, of which the median counts

void present_changing_surface(benchmark::State& state) {
  for (auto _ : state) ours = measure({TEST_PROGRAMS, "ticking"}, 10s);
  state.counters["resident_MB"] = ours.resident_mb;
}
BENCHMARK(present_changing_surface)->Iterations(1)->Unit(benchmark::kSecond);

void present_changing_surface_bound(benchmark::State& state) {
  for (auto _ : state) trivial = measure({TRIVIAL_PRESENTER}, 10s);
  state.counters["resident_MB"] = trivial.resident_mb;
}
BENCHMARK(present_changing_surface_bound)->Iterations(1)->Unit(benchmark::kSecond);

// The real board, cycling without pause on the real clock: its memory at steady state.
void board_steady_state(benchmark::State& state) {
  for (auto _ : state) board = measure({ELECTION_BOARD}, 10s);
  state.counters["resident_MB"] = board.resident_mb;
}
BENCHMARK(board_steady_state)->Iterations(1)->Unit(benchmark::kSecond);

// The board's clock runs from 22:31 on election night, in the window or full screen.
Measured measure_live_board(const std::vector<std::string>& options) {
  std::vector<std::string> command{ELECTION_BOARD};
  command.insert(command.end(), options.begin(), options.end());
  return measure(command, 10s,
                 {"LD_PRELOAD=" + test_support::faketime_library(), "FAKETIME=@2000-11-26 22:31:00", "TZ=UTC"});
}

void live_board_in_window(benchmark::State& state) {
  for (auto _ : state) live.push_back(measure_live_board({}));
}
BENCHMARK(live_board_in_window)->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);

void live_board_full_screen(benchmark::State& state) {
  for (auto _ : state) live_full_screen.push_back(measure_live_board({"--full-screen"}));
}
BENCHMARK(live_board_full_screen)->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);

void live_board_saving_power(benchmark::State& state) {
  for (auto _ : state)
    live_power_save.push_back(
        measure({ELECTION_BOARD, "--power-save", "--at", "2000-11-26 22:31:00"}, 10s, {"TZ=UTC"}));
}
BENCHMARK(live_board_saving_power)->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);

double share(const Measured& measured, const std::string& name) {
  const auto found = measured.core_share.find(name);
  return found == measured.core_share.end() ? 0 : 100 * found->second;
}

// The median over runs of a thread's share, in percent of one core.
double median_share(const std::vector<Measured>& runs, const std::string& name) {
  std::vector<double> shares;
  for (const Measured& run : runs) shares.push_back(share(run, name));
  return bench_report::median_of(shares).value_or(0);
}

// The idle bars of the live board, one line each, from the median of its runs; true when all hold.
bool report_idle(const char* where, const std::vector<Measured>& runs) {
  struct Bar {
    const char* what;
    const char* thread;
    double bound;
  };
  const Bar bars[] = {
      {"GL driver's worker threads", "llvmpipe", 5.0},
      {"window thread", "election-board", 1.0},
      {"frame thread", "frames", 0.5},
  };
  bool within = true;
  for (const Bar& bar : bars) {
    const double used = median_share(runs, bar.thread);
    within = within && used <= bar.bound;
    bench_report::report_line("%-18s %-25s %9.2f%% %10s %9.2f%% %s\n", where, bar.what, used, "", bar.bound,
                              used <= bar.bound ? "ok" : "OVER");
  }
  std::printf("%-18s %-25s %9.2f%%\n", where, "frame pass timing alone", median_share(runs, PassTimingAlone::name));
  bench_report::report_line("%-18s %-25s %9.2f%% %10s %10s (information)\n", where, "program thread, cycling",
                            median_share(runs, "program"), "", "");
  return within;
}

// The whole process's share of a core in a run: every thread of it.
double process_share(const Measured& measured) {
  double total = 0;
  for (const auto& [name, fraction] : measured.core_share)
    if (name != PassTimingAlone::name) total += 100 * fraction;
  return total;
}

// The power-saving bars: the whole process and its program thread, from the median of the runs.
bool report_power_save(const std::vector<Measured>& runs) {
  std::vector<double> totals;
  for (const Measured& run : runs) totals.push_back(process_share(run));
  const double total = bench_report::median_of(totals).value_or(0), program = median_share(runs, "program");
  const char* where = "saving power";
  bench_report::report_line("%-18s %-25s %9.2f%% %10s %9.2f%% %s\n", where, "whole process", total, "", 3.0,
                            total <= 3.0 ? "ok" : "OVER");
  bench_report::report_line("%-18s %-25s %9.2f%% %10s %9.2f%% %s\n", where, "program thread", program, "", 1.0,
                            program <= 1.0 ? "ok" : "OVER");
  for (const auto& [what, thread] :
       {std::pair{"GL driver's worker threads", "llvmpipe"}, std::pair{"window thread", "election-board"},
        std::pair{"frame thread", "frames"}, std::pair{"frame pass timing alone", PassTimingAlone::name}})
    std::printf("%-18s %-25s %9.2f%%\n", where, what, median_share(runs, thread));
  return total <= 3.0 && program <= 1.0;
}

}  // namespace

int main(int argc, char** argv) {
  test_support::XServer server("1920x1080x24");
  if (test_support::faketime_library().empty()) {
    std::fprintf(stderr, "presentation_bench: libfaketime is not installed\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\n%-44s %10s %10s %10s\n", "the live board at 22:31, 10 s, median of 5", "used", "", "bound");
  const bool window_within = report_idle("in the window", live);
  const bool full_screen_within = report_idle("full screen", live_full_screen);
  const bool power_save_within = report_power_save(live_power_save);
  const bool idle_within = window_within && full_screen_within && power_save_within;

  const std::string window_thread = "test_programs", trivial_thread = "trivial_present";
  const double extra_memory = ours.resident_mb - trivial.resident_mb;
  const double board_extra_memory = board.resident_mb - trivial.resident_mb;
  std::printf("\n%-44s %10s %10s %10s\n", "over 10 s, surface changing once a second", "ours", "trivial", "bound");
  std::printf("%-44s %9.2f%% %9.2f%%\n", "window thread", share(ours, window_thread), share(trivial, trivial_thread));
  std::printf("%-44s %9.2f%% %9.2f%%\n", "GL driver's worker threads", share(ours, "llvmpipe"),
              share(trivial, "llvmpipe"));
  std::printf("%-44s %9.2f%%\n", "frame thread", share(ours, "frames"));
  bench_report::report_line("%-44s %8.1f MB %7.1f MB %+8.1f MB %s\n", "resident memory", ours.resident_mb,
                            trivial.resident_mb, extra_memory, extra_memory <= 5.0 ? "ok" : "OVER");
  bench_report::report_line("%-44s %8.1f MB %7.1f MB %+8.1f MB %s\n", "the board's resident memory, steady state",
                            board.resident_mb, trivial.resident_mb, board_extra_memory,
                            board_extra_memory <= 5.0 ? "ok" : "OVER");
  benchmark::Shutdown();
  return idle_within && extra_memory <= 5.0 && board_extra_memory <= 5.0 ? 0 : 1;
}
