#pragma once
// The one screen: 640 x 480 colour indices with a 16-colour palette and the text state. The program
// thread is its only writer; the frame thread copies it, without a lock, to build frames.

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/host_flags.h"

using ColourIndex = std::uint32_t;   // 0 to 15; a pixel stores it AND colour_mask
using PaletteEntry = std::uint32_t;  // blue in bits 0-7, green 8-15, red 16-23; bits 24-31 unused

inline constexpr std::int32_t graphics_mode = 12;  // 640 x 480, 16 colours
inline constexpr std::int32_t startup_text_mode = 0;
// Both screens, the start-up text screen and the board's, are 640 pixels wide.
inline constexpr std::uint16_t screen_width = 640;

inline constexpr PaletteEntry rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red << 16 | green << 8 | blue;
}

// The first 16 colours of the default colour table; index 6 is brown, (170, 85, 0).
inline constexpr std::array<PaletteEntry, 16> default_palette = {
    rgb(0, 0, 0),     rgb(0, 0, 170),     rgb(0, 170, 0),    rgb(0, 170, 170),   rgb(170, 0, 0),   rgb(170, 0, 170),
    rgb(170, 85, 0),  rgb(170, 170, 170), rgb(85, 85, 85),   rgb(85, 85, 255),   rgb(85, 255, 85), rgb(85, 255, 255),
    rgb(255, 85, 85), rgb(255, 85, 255),  rgb(255, 255, 85), rgb(255, 255, 255),
};

// Widens a 6-bit DAC level to 8 bits: 0 -> 0, 32 -> 130, 63 -> 255.
inline constexpr std::uint32_t level6_to_8(std::uint32_t level) { return 4 * level + level / 16; }

struct TextCursor {
  std::int16_t row = 1;  // 1-based
  std::int16_t column = 1;
  ColourIndex foreground = 15;
  ColourIndex background = 0;
  std::uint8_t wrap_pending = 0;  // a print without line end filled column 80
};

struct ViewRect {  // inclusive pixel bounds that box drawing clips to
  std::int32_t left, top, right, bottom;
};

// Pixels live in 64-bit words of 8 pixels each, pixel (x, y) being byte y * width + x in little-endian
// order. The frame thread reads them while the program thread draws, so every access is a relaxed
// atomic word access: well defined, and as cheap as a plain store. A text cell row is one aligned word.
using PixelWord = std::atomic<std::uint64_t>;
static_assert(std::endian::native == std::endian::little, "pixel x of a word is its byte x % 8");
inline constexpr int pixels_per_word = 8;

// What was drawn while a log is attached to a surface: each box row as a run of pixels, and each glyph
// cell a text put down. Measuring only: a benchmark replays them as the bound of what drawing costs.
struct PixelRun {
  std::uint32_t offset;  // byte offset of the first pixel
  std::uint32_t count;
  std::uint8_t value;
};
struct GlyphCell {
  std::uint32_t word;  // the word of the cell's top pixel row
  std::uint8_t code;
  std::uint8_t paper;
  std::uint8_t ink;
};
struct PixelRunLog {
  std::vector<PixelRun> runs;
  std::vector<GlyphCell> cells;
};

struct Surface {
  std::uint16_t mode = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t bits_per_pixel = 4;
  std::uint32_t colour_mask = 15;
  std::unique_ptr<PixelWord[]> pixels;  // width * height / 8 words
  std::array<std::atomic<PaletteEntry>, 16> palette{};
  std::int32_t cell_width = 8;
  std::int32_t cell_height = 16;
  std::int32_t text_columns = 0;
  std::int32_t text_rows = 0;
  std::int16_t top_row = 1;  // scroll region; text rows below bottom_row never scroll
  std::int16_t bottom_row = 1;
  TextCursor cursor;
  ViewRect view{};
  PixelRunLog* run_log = nullptr;  // set only while a benchmark records a cycle
};

inline void log_pixel_run(Surface& surface, std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
  if (surface.run_log != nullptr) surface.run_log->runs.push_back({offset, count, value});
}
inline void log_glyph_cell(Surface& surface, std::uint32_t word, std::uint8_t code, std::uint8_t paper,
                           std::uint8_t ink) {
  if (surface.run_log != nullptr) surface.run_log->cells.push_back({word, code, paper, ink});
}

// The surface the program thread draws on, which is also the one the frame thread shows, and the
// hand-shake that fences its replacement. mode_change_state: 0 idle, 1 a change is requested by the
// program thread, 2 the frame thread has granted it and keeps away from the surface until it is 0 again.
struct Screen {
  // Starts with the 640 x 400 start-up text screen.
  explicit Screen(HostFlags& host_flags);

  HostFlags& flags;
  std::unique_ptr<Surface> surface;  // program thread only
  // A surface replaced without the hand-shake is kept: a frame thread that is only just starting may
  // still hold a pointer to it.
  std::unique_ptr<Surface> retired;
  std::atomic<Surface*> visible{nullptr};  // read by the frame thread between hand-shakes
  std::atomic<std::int32_t> mode_change_state{0};
  std::atomic<std::int32_t> frame_thread_started{0};  // set by start-up just before the frame thread
};

// Replaces the screen with a new 640 x 480 surface of 16 colours; a second call keeps the surface as it is.
// Waits for the frame thread to stand aside once it has been started.
void set_screen_mode(Screen& screen, std::int32_t mode);

// Fills the whole surface with the background index and puts the cursor at column 1 of top_row.
void clear_screen(Screen& screen);

// Sets a slot to a colour of three 6-bit levels, red + 256 * green + 65536 * blue. Raises error 5 for a
// slot whose low 8 bits exceed 15 or a colour with any bit of 0xFFC0C0C0 set.
void set_palette(Screen& screen, std::uint32_t slot, std::uint32_t colour);
// Puts default_palette back.
void set_palette(Screen& screen);

// --- pixel words -----------------------------------------------------------------------------------

inline constexpr std::uint64_t spread_byte(std::uint8_t value) { return value * 0x0101010101010101ull; }

inline std::uint8_t pixel_at(const Surface& surface, int x, int y) {
  const std::uint32_t offset = static_cast<std::uint32_t>(y) * surface.width + static_cast<std::uint32_t>(x);
  const std::uint64_t word = surface.pixels[offset / pixels_per_word].load(std::memory_order_relaxed);
  return static_cast<std::uint8_t>(word >> (8 * (offset % pixels_per_word)));
}

// Stores the bytes of `pattern` where `mask` has 0xFF and keeps the word's other pixels. Only the
// program thread writes, so a partial word is safe to read, merge and store back.
inline void store_masked(PixelWord& word, std::uint64_t pattern, std::uint64_t mask) {
  if (mask == ~0ull) {
    word.store(pattern, std::memory_order_relaxed);
    return;
  }
  const std::uint64_t old = word.load(std::memory_order_relaxed);
  word.store((old & ~mask) | (pattern & mask), std::memory_order_relaxed);
}

// Sets `count` pixels from byte `offset` on to `value`.
inline void fill_pixels(Surface& surface, std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
  if (count == 0) return;
  const std::uint64_t pattern = spread_byte(value);
  PixelWord* words = surface.pixels.get();
  std::uint32_t first = offset / pixels_per_word;
  const std::uint32_t end = offset + count;
  const std::uint32_t last = (end - 1) / pixels_per_word;
  const std::uint64_t head_mask = ~0ull << (8 * (offset % pixels_per_word));
  const std::uint64_t tail_mask = ~0ull >> (8 * (pixels_per_word - 1 - (end - 1) % pixels_per_word));
  if (first == last) {
    store_masked(words[first], pattern, head_mask & tail_mask);
    return;
  }
  if (head_mask != ~0ull) store_masked(words[first++], pattern, head_mask);
  const std::uint32_t full_end = tail_mask == ~0ull ? last + 1 : last;
#pragma GCC unroll 8
  for (std::uint32_t i = first; i < full_end; ++i) words[i].store(pattern, std::memory_order_relaxed);
  if (tail_mask != ~0ull) store_masked(words[last], pattern, tail_mask);
}

// The frame thread's read of the pixels: width * height bytes into `destination`.
inline void copy_pixels(const Surface& surface, std::uint8_t* destination) {
  const std::uint32_t word_count = std::uint32_t{surface.width} * surface.height / pixels_per_word;
  for (std::uint32_t i = 0; i < word_count; ++i) {
    const std::uint64_t word = surface.pixels[i].load(std::memory_order_relaxed);
    std::memcpy(destination + i * pixels_per_word, &word, sizeof word);
  }
}
