// What presenting costs while the surface changes once a second, measured on an X server of our own
// over 10 s from the per-thread CPU times: the frame thread against its bound of 1% of one core, and
// the window thread and resident memory (the median over the span) beside a trivial freeglut program
// presenting the same frame size 60 times a second, measured in the same run. Ours may take at most
// 5 MB more memory; so may the real board at steady state, cycling without pause.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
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

Measured measure(const std::vector<std::string>& command, std::chrono::seconds span) {
  ChildProcess process(command);
  std::this_thread::sleep_for(2s);  // past start-up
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
  std::sort(resident.begin(), resident.end());
  measured.resident_mb = resident[resident.size() / 2];
  return measured;
}

Measured ours, trivial, board;

void present_changing_surface(benchmark::State& state) {
  for (auto _ : state) ours = measure({TEST_PROGRAMS, "ticking"}, 10s);
  state.counters["frame_thread_pct"] = 100 * ours.core_share["frames"];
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

double share(const Measured& measured, const std::string& name) {
  const auto found = measured.core_share.find(name);
  return found == measured.core_share.end() ? 0 : 100 * found->second;
}

}  // namespace

int main(int argc, char** argv) {
  test_support::XServer server("1280x1024x24");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  const std::string window_thread = "test_programs", trivial_thread = "trivial_present";
  const double frame_share = share(ours, "frames");
  const double extra_memory = ours.resident_mb - trivial.resident_mb;
  const double board_extra_memory = board.resident_mb - trivial.resident_mb;
  std::printf("\n%-44s %10s %10s %10s\n", "over 10 s, surface changing once a second", "ours", "trivial", "bound");
  bench_report::report_line("%-44s %9.2f%% %10s %9.2f%% %s\n", "frame thread, share of one core", frame_share, "", 1.0,
                            frame_share <= 1.0 ? "ok" : "OVER");
  std::printf("%-44s %9.2f%% %9.2f%%\n", "window thread", share(ours, window_thread), share(trivial, trivial_thread));
  std::printf("%-44s %9.2f%% %9.2f%%\n", "GL driver's worker threads", share(ours, "llvmpipe"),
              share(trivial, "llvmpipe"));
  std::printf("%-44s %9.2f%% %10s\n", "program thread (idle between changes)", share(ours, "program"), "");
  bench_report::report_line("%-44s %8.1f MB %7.1f MB %+8.1f MB %s\n", "resident memory", ours.resident_mb,
                            trivial.resident_mb, extra_memory, extra_memory <= 5.0 ? "ok" : "OVER");
  bench_report::report_line("%-44s %8.1f MB %7.1f MB %+8.1f MB %s\n", "the board's resident memory, steady state",
                            board.resident_mb, trivial.resident_mb, board_extra_memory,
                            board_extra_memory <= 5.0 ? "ok" : "OVER");
  benchmark::Shutdown();
  return frame_share <= 1.0 && extra_memory <= 5.0 && board_extra_memory <= 5.0 ? 0 : 1;
}
