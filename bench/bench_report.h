#pragma once
// Runs each benchmark as repetitions interleaved at random with the others of its program, keeps the
// fastest of each benchmark's repetitions, and prints each measured operation beside its bound from the
// same run, with the bar the ratio is held to. Other work on a shared machine only ever slows a
// repetition down, and it falls on some repetitions of a pair and not others: the fastest of each is
// the one it disturbed least, where the medians of a busy machine's repetitions may differ by a quarter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench_report {

// The middle value, or the mean of the two middle ones; nothing of no values.
inline std::optional<double> median_of(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Time per iteration of every repetition, by benchmark; the console shows the aggregates only.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> aggregates;
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration)
        nanoseconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                          static_cast<double>(run.iterations) * 1e9);
      else
        aggregates.push_back(run);
    }
    // A benchmark run once has no aggregates: show the run itself.
    ConsoleReporter::ReportRuns(aggregates.empty() ? runs : aggregates);
  }
  // The median of the repetitions, or nothing when the benchmark did not run.
  std::optional<double> median(const std::string& name) const {
    const auto found = nanoseconds.find(name);
    return found == nanoseconds.end() ? std::nullopt : median_of(found->second);
  }
  // The fastest repetition, the one other work on the machine disturbed least; nothing when the
  // benchmark did not run.
  std::optional<double> fastest(const std::string& name) const {
    const auto found = nanoseconds.find(name);
    if (found == nanoseconds.end() || found->second.empty()) return std::nullopt;
    return *std::min_element(found->second.begin(), found->second.end());
  }
};

// The benchmark library's flags with this project's defaults in front: ten repetitions of each
// benchmark, interleaved at random, each long enough to hold many iterations. Flags given on the
// command line come later and win.
inline void initialize(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  static char repetitions[] = "--benchmark_repetitions=10";
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  static char min_time[] = "--benchmark_min_time=0.05";
  arguments = {(*argv)[0], repetitions, interleaving, min_time};
  for (int i = 1; i < *argc; ++i) arguments.push_back((*argv)[i]);
  *argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  *argv = arguments.data();
  benchmark::Initialize(argc, *argv);
}

// Appends a line to the file BENCH_SUMMARY names, where ./dev bench gathers the tables of all the
// benchmarks.
inline void add_to_summary(const char* line) {
  if (const char* path = std::getenv("BENCH_SUMMARY")) {
    if (FILE* summary = std::fopen(path, "a")) {
      std::fputs(line, summary);
      std::fclose(summary);
    }
  }
}

// Prints a line of a result table, and adds it to the summary.
inline void report_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void report_line(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::fputs(line, stdout);
  add_to_summary(line);
}

// Benchmark `name` against benchmark `bound`. A bar of 0 marks a ratio shown for information only.
struct BoundPair {
  const char* name;
  const char* bound;
  const char* what;
  double bar;
};

// Prints the table; true when every ratio with a bar was measured and is within it.
inline bool print_ratios(const RecordingReporter& reporter, const std::vector<BoundPair>& pairs) {
  bool within = true;
  std::printf("\n%-44s %12s %12s %8s %6s\n", "operation, fastest of repetitions", "ns", "bound ns", "ratio", "bar");
  for (const auto& pair : pairs) {
    const auto own = reporter.fastest(pair.name), bound = reporter.fastest(pair.bound);
    if (!own || !bound) {
      within = within && pair.bar <= 0;
      report_line("%-44s %12s %12s %8s %6s %s\n", pair.what, "", "", "", "", pair.bar <= 0 ? "" : "NOT MEASURED");
      continue;
    }
    const double ratio = *own / *bound;
    if (pair.bar <= 0) {
      report_line("%-44s %12.1f %12.1f %7.2fx %6s (information)\n", pair.what, *own, *bound, ratio, "");
      continue;
    }
    within = within && ratio <= pair.bar;
    report_line("%-44s %12.1f %12.1f %7.2fx %5.2fx %s\n", pair.what, *own, *bound, ratio, pair.bar,
                ratio <= pair.bar ? "ok" : "OVER");
  }
  return within;
}

}  // namespace bench_report
