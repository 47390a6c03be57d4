// What presenting costs, measured on an X server of our own over 8 s from the per-thread CPU times, in
// five rounds that each measure every subject once, so that the board and its references meet the
// same conditions of the machine. The real board, live at 22:31 on election night (its picture changes
// about once a second), in its window and full screen at 1920 x 1080: its GL driver's cost a picture
// against 1.5 times a floor's; its window thread against 1.6 times the toolkit's bare loop with the
// same frame timer, run beside it, and the floor's cost of each picture shown; its frame thread against
// 2.5 times its sleeps alone on a thread of the bench; each the median of the rounds. The floor is a
// GLX program of our own that shows a new picture once a second and sleeps otherwise, in a window of
// the board's size and full screen. Saving power (--power-save): the whole process against 1.5 times
// the floor's, its wake-ups (context switches a second) against 3 times the floor's, and at most 1.1
// pictures shown a second of the board's clock, from the times of the swaps themselves. Resident
// memory (the median over the span) of a program presenting a surface that changes once a second, and
// of the real board at steady state, beside a trivial freeglut program presenting the same frame size
// 60 times a second in the same run: at most 5 MB more.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_report.h"
#include "tests/support/board_window.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

// CPU seconds of each thread of a process, by thread name; threads of the same name add up. From the
// scheduler's own count of the time each thread ran (schedstat), which is exact, where the clock-tick
// counts of stat charge whole ticks to whichever thread they happen to find running.
// The /proc folder of each thread of the process.
std::vector<std::string> task_folders(pid_t pid) {
  std::vector<std::string> folders;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return folders;
  while (const dirent* entry = readdir(directory))
    if (entry->d_name[0] != '.') folders.push_back(tasks + "/" + entry->d_name);
  closedir(directory);
  return folders;
}

std::map<std::string, double> thread_cpu_seconds(pid_t pid) {
  std::map<std::string, double> seconds;
  for (const std::string& task : task_folders(pid)) {
    std::ifstream name_file(task + "/comm"), schedstat(task + "/schedstat");
    std::string name;
    double nanoseconds = 0;
    if (!std::getline(name_file, name) || !(schedstat >> nanoseconds)) continue;
    if (name.rfind("llvmpipe", 0) == 0) name = "llvmpipe";  // the GL driver's workers
    seconds[name] += nanoseconds / 1e9;
  }
  return seconds;
}

// The context switches of every thread of the process so far, voluntary and not: how often it woke.
long context_switches(pid_t pid) {
  long switches = 0;
  for (const std::string& task : task_folders(pid)) {
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        switches += std::stol(line.substr(line.find(':') + 1));
  }
  return switches;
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
  double pictures_a_second = 0;
  double switches_a_second = 0;  // the whole process's context switches
};

// A thread's timing alone, its two sleeps in turn and nothing else, on a thread of the bench while the
// program runs: what waking that often costs this machine, under the same load. The frame pass sleeps
// 15 ms and 1 ms.
class TimingAlone {
 public:
  TimingAlone(const char* name, std::chrono::milliseconds first, std::chrono::milliseconds second)
      : name_(name), thread_([this, first, second] {
          pthread_setname_np(pthread_self(), name_);
          while (!stop_.load()) {
            std::this_thread::sleep_for(first);
            std::this_thread::sleep_for(second);
          }
        }) {}
  ~TimingAlone() {
    stop_.store(true);
    thread_.join();
  }
  double seconds() const {
    const auto own = thread_cpu_seconds(getpid());
    const auto found = own.find(name_);
    return found == own.end() ? 0 : found->second;
  }

 private:
  const char* name_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
constexpr const char* pass_timing = "pass-timing";
// The bare loop's thread, as a share of a run it ran beside.
constexpr const char* bare_loop_thread = "trivial_present";

// With `beside_bare_loop`, the toolkit's bare loop (the trivial presenter's) runs beside the program
// over the same span, and its thread's share is taken too: a reference that meets the machine exactly
// as the program does.
Measured measure(const std::vector<std::string>& command, std::chrono::seconds span,
                 std::vector<std::string> environment = {}, bool beside_bare_loop = false) {
  // The pictures it shows, counted from outside it.
  std::string count_path = (test_support::temporary_root() / "election-swaps-XXXXXX").string();
  char* count_file = count_path.data();
  const int count_descriptor = mkstemp(count_file);
  if (count_descriptor >= 0) close(count_descriptor);
  bool preloaded = false;
  for (std::string& variable : environment)
    if (variable.rfind("LD_PRELOAD=", 0) == 0) variable += std::string(":") + SWAP_COUNTER, preloaded = true;
  if (!preloaded) environment.push_back(std::string("LD_PRELOAD=") + SWAP_COUNTER);
  environment.push_back(std::string("SWAP_COUNT_FILE=") + count_file);
  std::optional<ChildProcess> bare_loop;
  if (beside_bare_loop) bare_loop.emplace(std::vector<std::string>{TRIVIAL_PRESENTER, "--loop-only"});
  ChildProcess process(command, environment);
  const TimingAlone pass_alone(pass_timing, 15ms, 1ms);
  std::this_thread::sleep_for(2s);  // past start-up
  // The count of swaps so far and the steady clock's time of the last, in seconds.
  const auto swaps = [&count_file] {
    std::ifstream file(count_file);
    long count = 0;
    long long nanoseconds = 0;
    return file >> count >> nanoseconds ? std::pair{count, static_cast<double>(nanoseconds) / 1e9} : std::pair{0L, 0.0};
  };
  const auto swaps_before = swaps();
  const double pass_before = pass_alone.seconds();
  const auto before = thread_cpu_seconds(process.pid());
  const auto loop_before = bare_loop ? thread_cpu_seconds(bare_loop->pid()) : std::map<std::string, double>{};
  const long switches_before = context_switches(process.pid());
  const auto start = std::chrono::steady_clock::now();
  // Resident memory moves by a megabyte or so as the GL driver works: take the median of samples.
  std::vector<double> resident;
  while (std::chrono::steady_clock::now() - start < span) {
    std::this_thread::sleep_for(250ms);
    resident.push_back(resident_megabytes(process.pid()));
  }
  const auto after = thread_cpu_seconds(process.pid());
  const auto loop_after = bare_loop ? thread_cpu_seconds(bare_loop->pid()) : std::map<std::string, double>{};
  const long switches_after = context_switches(process.pid());
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Measured measured;
  for (const auto& [name, seconds] : after) {
    const auto earlier = before.find(name);
    measured.core_share[name] = (seconds - (earlier == before.end() ? 0 : earlier->second)) / elapsed;
  }
  measured.core_share[pass_timing] = (pass_alone.seconds() - pass_before) / elapsed;
  if (const auto loop = loop_after.find(bare_loop_thread); loop != loop_after.end()) {
    const auto earlier = loop_before.find(bare_loop_thread);
    measured.core_share[bare_loop_thread] =
        (loop->second - (earlier == loop_before.end() ? 0 : earlier->second)) / elapsed;
  }
  // From the times of the swaps themselves, the last before the span and the last in it: a span that
  // starts just before a swap and runs a little long must not count one more.
  const auto swaps_after = swaps();
  if (swaps_after.first > swaps_before.first && swaps_before.first > 0)
    measured.pictures_a_second =
        static_cast<double>(swaps_after.first - swaps_before.first) / (swaps_after.second - swaps_before.second);
  measured.switches_a_second = static_cast<double>(switches_after - switches_before) / elapsed;
  std::sort(resident.begin(), resident.end());
  measured.resident_mb = resident[resident.size() / 2];
  unlink(count_file);
  return measured;
}

constexpr auto span = 8s;
Measured ours, trivial, board;
// Five runs each, of which the median counts.
std::vector<Measured> live, live_full_screen, live_power_save, live_power_save_full_screen, floor_window,
    floor_full_screen;

void present_changing_surface(benchmark::State& state) {
  for (auto _ : state) ours = measure({TEST_PROGRAMS, "ticking"}, span);
  state.counters["resident_MB"] = ours.resident_mb;
}
BENCHMARK(present_changing_surface)->Iterations(1)->Unit(benchmark::kSecond);

void present_changing_surface_bound(benchmark::State& state) {
  for (auto _ : state) trivial = measure({TRIVIAL_PRESENTER}, span);
  state.counters["resident_MB"] = trivial.resident_mb;
}
BENCHMARK(present_changing_surface_bound)->Iterations(1)->Unit(benchmark::kSecond);

// The real board, cycling without pause on the real clock: its memory at steady state.
void board_steady_state(benchmark::State& state) {
  for (auto _ : state) board = measure({ELECTION_BOARD}, span);
  state.counters["resident_MB"] = board.resident_mb;
}
BENCHMARK(board_steady_state)->Iterations(1)->Unit(benchmark::kSecond);

// The board's clock runs from 22:31 on election night, in the window or full screen.
Measured measure_live_board(const std::vector<std::string>& options) {
  std::vector<std::string> command{ELECTION_BOARD};
  command.insert(command.end(), options.begin(), options.end());
  return measure(command, span,
                 {"LD_PRELOAD=" + test_support::faketime_library(), "FAKETIME=@2000-11-26 22:31:00", "TZ=UTC"}, true);
}

// Saving power, on its own clock from 22:31.
Measured measure_board_saving_power(const std::vector<std::string>& options) {
  std::vector<std::string> command{ELECTION_BOARD, "--power-save", "--at", "2000-11-26 22:31:00"};
  command.insert(command.end(), options.begin(), options.end());
  return measure(command, span, {"TZ=UTC"});
}

// The floor's GL driver is set up as the board sets up its own.
Measured measure_floor(const std::vector<std::string>& options) {
  std::vector<std::string> command{FLOOR_PRESENTER};
  command.insert(command.end(), options.begin(), options.end());
  return measure(command, span, {"LP_NUM_THREADS=2", "MESA_SHADER_CACHE_DISABLE=true"});
}

// The live rounds, each repetition one of each, so that the board and its floor meet the same
// conditions of the machine.
void live_rounds(benchmark::State& state) {
  for (auto _ : state) {
    live.push_back(measure_live_board({}));
    floor_window.push_back(measure_floor({}));
    live_power_save.push_back(measure_board_saving_power({}));
    live_full_screen.push_back(measure_live_board({"--full-screen"}));
    floor_full_screen.push_back(measure_floor({"--full-screen"}));
    live_power_save_full_screen.push_back(measure_board_saving_power({"--full-screen"}));
  }
}
BENCHMARK(live_rounds)->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);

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

// The median over runs of a thread's share for each picture shown a second.
double median_share_a_picture(const std::vector<Measured>& runs, const std::string& name) {
  std::vector<double> shares;
  for (const Measured& run : runs)
    if (run.pictures_a_second > 0) shares.push_back(share(run, name) / run.pictures_a_second);
  return bench_report::median_of(shares).value_or(0);
}

// The median over runs of the pictures shown a second.
double median_pictures(const std::vector<Measured>& runs) {
  std::vector<double> pictures;
  for (const Measured& run : runs) pictures.push_back(run.pictures_a_second);
  return bench_report::median_of(pictures).value_or(0);
}

// The idle bars of the live board, one line each, from the median of its runs; true when all hold.
// Each is held against a reference measured beside it in the same rounds, so that other work on the
// machine moves both: the GL driver's cost of a picture against the floor's; the window thread against
// the toolkit's bare loop with its frame timer and nothing to draw, run beside the board, plus the
// floor's cost of each picture the board shows; and the frame thread against what its sleeps alone cost
// a thread of this machine meanwhile.
// The window thread's share moves from round to round by half (its pictures' cost, more than the
// loop's), and its ratio stood at 0.6 to 1.3 in nine runs, in the window and full screen, idle and
// beside eight busy loops: a bar of 1.6 leaves room above them and catches twice its work in most
// runs, though not in one that happens to stand at 0.6. The frame thread's bar of 2.5 is where the
// bar of 0.5% of a core stood against its reference when it was set.
bool report_idle(const char* where, const std::vector<Measured>& runs, const std::vector<Measured>& floor) {
  constexpr double window_bar = 1.6;
  bool within = true;
  const double gl = median_share_a_picture(runs, "llvmpipe"), floor_gl = median_share_a_picture(floor, "llvmpipe");
  const double gl_ratio = floor_gl > 0 ? gl / floor_gl : 0;
  within = within && floor_gl > 0 && gl_ratio <= 1.5;
  bench_report::report_line("%-18s %-25s %9.2f%% %9.2f%% %8.2fx %5.2fx %s\n", where, "GL driver a picture, floor", gl,
                            floor_gl, gl_ratio, 1.5, floor_gl > 0 && gl_ratio <= 1.5 ? "ok" : "OVER");
  // The window thread against what its work must cost: the toolkit's bare loop with the same frame
  // timer and nothing to draw, run beside it, and for each picture it shows, what a picture (its
  // upload, draw and swap) costs the floor's own thread. The ratio of each round, and their median.
  const double floor_picture = median_share_a_picture(floor, "floor_presenter");
  std::vector<double> window_ratios;
  for (const Measured& run : runs) {
    const double bound = share(run, bare_loop_thread) + run.pictures_a_second * floor_picture;
    if (share(run, bare_loop_thread) > 0 && floor_picture > 0)
      window_ratios.push_back(share(run, "election-board") / bound);
  }
  const double window = median_share(runs, "election-board");
  const double window_bound = median_share(runs, bare_loop_thread) + median_pictures(runs) * floor_picture;
  const double window_ratio = bench_report::median_of(window_ratios).value_or(0);
  within = within && window_ratio > 0 && window_ratio <= window_bar;
  bench_report::report_line("%-18s %-25s %9.2f%% %9.2f%% %8.2fx %5.2fx %s\n", where, "window thread, its bound", window,
                            window_bound, window_ratio, window_bar,
                            window_ratio > 0 && window_ratio <= window_bar ? "ok" : "OVER");
  // The frame thread against its two sleeps alone on a thread of the bench.
  const double frames = median_share(runs, "frames"), alone = median_share(runs, pass_timing);
  const double frames_ratio = alone > 0 ? frames / alone : 0;
  within = within && alone > 0 && frames_ratio <= 2.5;
  bench_report::report_line("%-18s %-25s %9.2f%% %9.2f%% %8.2fx %5.2fx %s\n", where, "frame thread, its sleeps", frames,
                            alone, frames_ratio, 2.5, alone > 0 && frames_ratio <= 2.5 ? "ok" : "OVER");
  std::printf("%-18s %-25s %10.2f\n", where, "pictures a second", median_pictures(runs));
  std::printf("%-18s %-25s %9.2f%% %9.2f%%\n", where, "bare loop, floor a picture",
              median_share(runs, bare_loop_thread), floor_picture);
  std::printf("%-18s %-25s", where, "window thread, each round");
  for (const double ratio : window_ratios) std::printf(" %.2fx", ratio);
  std::printf("\n");
  bench_report::report_line("%-18s %-25s %9.2f%% %10s %10s (information)\n", where, "program thread, cycling",
                            median_share(runs, "program"), "", "");
  return within;
}

// The whole process's share of a core in a run: every thread of it.
double process_share(const Measured& measured) {
  double total = 0;
  for (const auto& [name, fraction] : measured.core_share)
    if (name != pass_timing) total += 100 * fraction;
  return total;
}

// The median over runs of the whole process's share, in percent of one core.
double median_process_share(const std::vector<Measured>& runs) {
  std::vector<double> totals;
  for (const Measured& run : runs) totals.push_back(process_share(run));
  return bench_report::median_of(totals).value_or(0);
}

// The power-saving bars: the whole process against 1.5 times its floor's, in the window and full
// screen, its wake-ups (context switches a second, every thread) against 3 times its floor's, and the
// pictures shown a second of the board's clock, which runs at the wall clock's pace.
bool report_power_save() {
  constexpr double floor_bar = 1.5, pictures_bar = 1.1, wake_up_bar = 3.0;
  bool within = true;
  const struct {
    const char* where;
    const std::vector<Measured>& board;
    const std::vector<Measured>& floor;
  } sides[] = {{"saving power", live_power_save, floor_window},
               {"saving power, full", live_power_save_full_screen, floor_full_screen}};
  for (const auto& side : sides) {
    const double board_share = median_process_share(side.board), floor_share = median_process_share(side.floor);
    const double ratio = floor_share > 0 ? board_share / floor_share : 0;
    within = within && ratio <= floor_bar && floor_share > 0;
    bench_report::report_line("%-18s %-25s %9.2f%% %9.2f%% %8.2fx %5.2fx %s\n", side.where, "whole process, floor",
                              board_share, floor_share, ratio, floor_bar,
                              ratio <= floor_bar && floor_share > 0 ? "ok" : "OVER");
    for (const auto& [what, thread] :
         {std::pair{"program thread", "program"}, std::pair{"GL driver's worker threads", "llvmpipe"},
          std::pair{"window thread", "election-board"}, std::pair{"frame thread", "frames"}})
      std::printf("%-18s %-25s %9.2f%%\n", side.where, what, median_share(side.board, thread));
    std::printf("%-18s %-25s %9.2f%%\n", side.where, "floor's GL driver", median_share(side.floor, "llvmpipe"));
    std::vector<double> board_switches, floor_switches;
    for (const Measured& run : side.board) board_switches.push_back(run.switches_a_second);
    for (const Measured& run : side.floor) floor_switches.push_back(run.switches_a_second);
    const double woke = bench_report::median_of(board_switches).value_or(0);
    const double floor_woke = bench_report::median_of(floor_switches).value_or(0);
    const double wake_ratio = floor_woke > 0 ? woke / floor_woke : 0;
    const bool wake_ups_within = wake_ratio <= wake_up_bar && floor_woke > 0;
    within = within && wake_ups_within;
    bench_report::report_line("%-18s %-25s %10.1f %10.1f %8.2fx %5.2fx %s\n", side.where, "wake-ups a second, floor",
                              woke, floor_woke, wake_ratio, wake_up_bar, wake_ups_within ? "ok" : "OVER");
  }
  const double shown = median_pictures(live_power_save);
  within = within && shown <= pictures_bar && shown > 0;
  bench_report::report_line("%-18s %-25s %10.2f %10s %10.2f %s\n", "saving power", "pictures a board second", shown, "",
                            pictures_bar, shown <= pictures_bar && shown > 0 ? "ok" : "OVER");
  return within;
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

  std::printf("\n%-44s %10s %10s %10s\n", "the live board at 22:31, 8 s, median of 5", "used", "floor", "bound");
  const bool window_within = report_idle("in the window", live, floor_window);
  const bool full_screen_within = report_idle("full screen", live_full_screen, floor_full_screen);
  const bool power_save_within = report_power_save();
  const bool idle_within = window_within && full_screen_within && power_save_within;

  const std::string window_thread = "test_programs", trivial_thread = "trivial_present";
  const double extra_memory = ours.resident_mb - trivial.resident_mb;
  const double board_extra_memory = board.resident_mb - trivial.resident_mb;
  std::printf("\n%-44s %10s %10s %10s\n", "over 8 s, surface changing once a second", "ours", "trivial", "bound");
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
