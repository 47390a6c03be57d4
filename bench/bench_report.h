#pragma once
// How the benchmarks time their work and print it beside its bound. An operation and its bound are
// timed in turn, in the same rounds: each round times a batch of the one and a batch of the other, in
// alternating order, so that whatever else the machine does at that moment, and whatever pace the
// processor keeps, falls on both. The ratio held to a bar is the median of the rounds' ratios; the
// times shown are each side's fastest batch, the one other work disturbed least.

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace bench_report {

// The middle value, or the mean of the two middle ones; nothing of no values.
inline std::optional<double> median_of(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Tells the compiler that memory was read and written here, so that a loop's stores are kept.
inline void clobber_memory() { asm volatile("" : : : "memory"); }

// An operation against its bound, timed in turn: nanoseconds a call of each at its fastest, and the
// median of the rounds' ratios.
struct TimedPair {
  double own_ns = 0;
  double bound_ns = 0;
  double ratio = 0;
};

// Calls `work` `calls` times and returns the nanoseconds a call.
template <class Work>
double time_calls(Work& work, long calls) {
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) work();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
}

// How many calls of `work` take about `batch`: doubled until they do, which also warms the caches.
template <class Work>
long calls_for(Work& work, std::chrono::nanoseconds batch) {
  long calls = 1;
  while (calls < (1L << 30) &&
         time_calls(work, calls) * static_cast<double>(calls) < static_cast<double>(batch.count()))
    calls *= 2;
  return calls;
}

inline void nothing_first() {}

// `rounds` rounds, each a batch of about `batch` of `own` and one of `bound`, the one that goes first
// changing from round to round. Where the two need the process set up differently (a clock, say), each
// batch is preceded by its side's `first`, outside the time.
template <class Own, class Bound, class OwnFirst = void (*)(), class BoundFirst = void (*)()>
TimedPair time_in_turn(Own own, Bound bound, OwnFirst own_first = nothing_first, BoundFirst bound_first = nothing_first,
                       int rounds = 400, std::chrono::nanoseconds batch = std::chrono::microseconds(500)) {
  own_first();
  const long own_calls = calls_for(own, batch);
  bound_first();
  const long bound_calls = calls_for(bound, batch);
  const auto own_batch = [&] { return own_first(), time_calls(own, own_calls); };
  const auto bound_batch = [&] { return bound_first(), time_calls(bound, bound_calls); };
  std::vector<double> own_ns, bound_ns, ratios;
  for (int round = 0; round < rounds; ++round) {
    double own_time, bound_time;
    if (round % 2 == 0) {
      own_time = own_batch();
      bound_time = bound_batch();
    } else {
      bound_time = bound_batch();
      own_time = own_batch();
    }
    own_ns.push_back(own_time);
    bound_ns.push_back(bound_time);
    ratios.push_back(own_time / bound_time);
  }
  return {*std::min_element(own_ns.begin(), own_ns.end()), *std::min_element(bound_ns.begin(), bound_ns.end()),
          median_of(ratios).value_or(0)};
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

// A line of a ratio table: what was measured, its timing, and the bar its ratio is held to; a bar of 0
// marks a ratio shown for information only.
struct PairLine {
  const char* what;
  TimedPair timed;
  double bar;
};

// Prints the table; true when every ratio with a bar is within it.
inline bool print_pairs(const std::vector<PairLine>& lines) {
  bool within = true;
  std::printf("\n%-44s %12s %12s %8s %6s\n", "operation, fastest of rounds", "ns", "bound ns", "ratio", "bar");
  for (const PairLine& line : lines) {
    const TimedPair& timed = line.timed;
    if (line.bar <= 0) {
      report_line("%-44s %12.1f %12.1f %7.2fx %6s (information)\n", line.what, timed.own_ns, timed.bound_ns,
                  timed.ratio, "");
      continue;
    }
    const bool ok = timed.ratio > 0 && timed.ratio <= line.bar;
    within = within && ok;
    report_line("%-44s %12.1f %12.1f %7.2fx %5.2fx %s\n", line.what, timed.own_ns, timed.bound_ns, timed.ratio,
                line.bar, ok ? "ok" : "OVER");
  }
  return within;
}

}  // namespace bench_report
