#pragma once
// The floor of drawing as this program must draw: the surface is shared with the frame thread, so every
// pixel store is a race-free 8-byte store. A drawing's box rows replayed as such stores, one for each
// word a row touches, and its glyph cells as one load of the glyph row's ink mask and one such store a
// pixel row, are what any drawing of them on this surface has to do; unrolled, they come as fast as
// this processor takes them, whatever its loop overhead, so that a drawing held to them is held to the
// same work on any processor.

#include <atomic>
#include <cstdint>
#include <vector>

#include "screen/surface.h"
#include "screen/text_print.h"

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

// Every glyph cell, one at a time, its 16 rows unrolled: the row's ink mask loaded, and its 8 pixels
// stored as one word of paper with the ink laid over it.
inline void store_cells_as_words(PixelWord* words, const std::vector<GlyphCell>& cells) {
  constexpr std::uint32_t words_per_row = screen_width / pixels_per_word;
  for (const GlyphCell& cell : cells) {
    const std::uint64_t paper = spread_byte(cell.paper), difference = paper ^ spread_byte(cell.ink);
    const auto& masks = glyph_ink_masks[cell.code];
#pragma GCC unroll 16
    for (std::uint32_t r = 0; r < 16; ++r)
      words[cell.word + r * words_per_row].store(paper ^ (difference & masks[r]), std::memory_order_relaxed);
  }
}

// A drawing's log replayed on `words`: its box rows, then its glyph cells.
inline void store_log_as_words(PixelWord* words, const PixelRunLog& log) {
  store_runs_as_words<WordLoop::unrolled>(words, log.runs);
  store_cells_as_words(words, log.cells);
}

}  // namespace bench_report
