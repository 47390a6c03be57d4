#pragma once
// Keeps each benchmark's time per iteration as it is printed, and prints each measured operation beside
// its bound from the same run, with the bar the ratio is held to.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench_report {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        nanoseconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e9;
    ConsoleReporter::ReportRuns(runs);
  }
  const double* find(const std::string& name) const {
    const auto found = nanoseconds.find(name);
    return found == nanoseconds.end() ? nullptr : &found->second;
  }
};

// Prints a line of a result table, and appends it to the file BENCH_SUMMARY names, where ./dev bench
// gathers the tables of all the benchmarks.
inline void report_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void report_line(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  std::fputs(line, stdout);
  if (const char* path = std::getenv("BENCH_SUMMARY")) {
    if (FILE* summary = std::fopen(path, "a")) {
      std::fputs(line, summary);
      std::fclose(summary);
    }
  }
}

// A benchmark `name` compared with `name`_bound.
struct BoundPair {
  const char* name;
  const char* what;
  double bar;
};

// Prints the table; true when every ratio is within its bar.
inline bool print_ratios(const RecordingReporter& reporter, const std::vector<BoundPair>& pairs) {
  bool within = true;
  std::printf("\n%-44s %12s %12s %8s %6s\n", "operation", "ns", "bound ns", "ratio", "bar");
  for (const auto& pair : pairs) {
    const double* own = reporter.find(pair.name);
    const double* bound = reporter.find(std::string(pair.name) + "_bound");
    if (own == nullptr || bound == nullptr) continue;
    const double ratio = *own / *bound;
    within = within && ratio <= pair.bar;
    report_line("%-44s %12.1f %12.1f %7.2fx %5.1fx %s\n", pair.what, *own, *bound, ratio, pair.bar,
                ratio <= pair.bar ? "ok" : "OVER");
  }
  return within;
}

}  // namespace bench_report
