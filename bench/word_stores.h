#pragma once
// The floor of drawing as this program must draw: the surface is shared with the frame thread, so every
// pixel store is a race-free 8-byte store. A drawing's pixel runs replayed as such stores, one for each
// word a run touches, are what any drawing of them on this surface has to do.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "screen/surface.h"

namespace bench_report {

enum class WordLoop { plain, unrolled };

// Every word of every run, in the runs' order, as a relaxed 64-bit store of the run's colour: a plain
// loop of 8-byte stores, or that loop unrolled eight stores a step, as fast as this processor takes
// 8-byte stores at all. Atomic stores are neither merged nor vectorised by the compiler.
template <WordLoop loop>
void store_runs_as_words(PixelWord* words, const std::vector<PixelRun>& runs) {
  for (const PixelRun& run : runs) {
    const std::uint64_t pattern = spread_byte(run.value);
    const std::uint32_t end = (run.offset + run.count + pixels_per_word - 1) / pixels_per_word;
    std::uint32_t i = run.offset / pixels_per_word;
    if constexpr (loop == WordLoop::unrolled) {
      for (; i + 8 <= end; i += 8)
#pragma GCC unroll 8
        for (std::uint32_t k = 0; k < 8; ++k) words[i + k].store(pattern, std::memory_order_relaxed);
    }
#pragma GCC unroll 1
    for (; i < end; ++i) words[i].store(pattern, std::memory_order_relaxed);
  }
}

// A benchmark's loop: the runs replayed onto `words` again and again.
template <WordLoop loop>
void replay_runs(benchmark::State& state, PixelWord* words, const std::vector<PixelRun>& runs) {
  for (auto _ : state) {
    store_runs_as_words<loop>(words, runs);
    benchmark::ClobberMemory();
  }
}

}  // namespace bench_report
