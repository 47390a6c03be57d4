#include "host/frame_conversion.h"

#include <tmmintrin.h>

#include <cstring>

// Two pixels of indices 0 to 15 make one byte (the first in the low nibble), which picks both frame
// pixels at once from a table of 256 pairs.
void convert_pixels_portable(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame,
                             std::uint32_t word_count, const std::array<PaletteEntry, 16>& palette) {
  std::array<std::uint64_t, 256> pair_colours;
  for (std::uint32_t pair = 0; pair < 256; ++pair)
    pair_colours[pair] = palette[pair & 15] | std::uint64_t{palette[pair >> 4]} << 32;
  auto* out = reinterpret_cast<unsigned char*>(frame);
  for (std::uint32_t i = 0; i < word_count; ++i) {
    const std::uint64_t word = words[i].load(std::memory_order_relaxed);
    cached[i] = word;
    const std::uint64_t indices = word & 0x0F0F0F0F0F0F0F0Full;
    const std::uint64_t pairs = indices | indices >> 4;  // bytes 0, 2, 4, 6 hold two pixels each
    unsigned char* at = out + std::size_t{i} * 32;
    std::memcpy(at, &pair_colours[pairs & 0xFF], 8);
    std::memcpy(at + 8, &pair_colours[pairs >> 16 & 0xFF], 8);
    std::memcpy(at + 16, &pair_colours[pairs >> 32 & 0xFF], 8);
    std::memcpy(at + 24, &pair_colours[pairs >> 48 & 0xFF], 8);
  }
}

// Sixteen pixels a step: one byte shuffle per colour channel looks all sixteen up in that channel's
// 16-entry table, and two rounds of interleaving put the channels back together as pixels. The frame
// goes through the caches, where the window thread finds it for the upload soon after; written past
// them, it would wait on main memory instead. `frame` is 16-byte aligned.
__attribute__((target("ssse3"))) void convert_pixels_ssse3(const PixelWord* words, std::uint64_t* cached,
                                                           std::uint32_t* frame, std::uint32_t word_count,
                                                           const std::array<PaletteEntry, 16>& palette) {
  alignas(16) std::uint8_t channel[4][16];
  for (int index = 0; index < 16; ++index)
    for (int c = 0; c < 4; ++c) channel[c][index] = static_cast<std::uint8_t>(palette[index] >> (8 * c));
  const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[0]));
  const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[1]));
  const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[2]));
  const __m128i alpha = _mm_load_si128(reinterpret_cast<const __m128i*>(channel[3]));
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);

  std::uint32_t i = 0;
  for (; i + 2 <= word_count; i += 2) {
    const std::uint64_t first = words[i].load(std::memory_order_relaxed);
    const std::uint64_t second = words[i + 1].load(std::memory_order_relaxed);
    cached[i] = first;
    cached[i + 1] = second;
    const __m128i indices =
        _mm_and_si128(_mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)), low_nibbles);
    const __m128i b = _mm_shuffle_epi8(blue, indices), g = _mm_shuffle_epi8(green, indices);
    const __m128i r = _mm_shuffle_epi8(red, indices), a = _mm_shuffle_epi8(alpha, indices);
    const __m128i bg_low = _mm_unpacklo_epi8(b, g), bg_high = _mm_unpackhi_epi8(b, g);
    const __m128i ra_low = _mm_unpacklo_epi8(r, a), ra_high = _mm_unpackhi_epi8(r, a);
    auto* out = reinterpret_cast<__m128i*>(frame + std::size_t{i} * 8);
    _mm_store_si128(out, _mm_unpacklo_epi16(bg_low, ra_low));
    _mm_store_si128(out + 1, _mm_unpackhi_epi16(bg_low, ra_low));
    _mm_store_si128(out + 2, _mm_unpacklo_epi16(bg_high, ra_high));
    _mm_store_si128(out + 3, _mm_unpackhi_epi16(bg_high, ra_high));
  }
  if (i < word_count)
    convert_pixels_portable(words + i, cached + i, frame + std::size_t{i} * 8, word_count - i, palette);
}

bool processor_has_ssse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

void convert_pixels(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame, std::uint32_t word_count,
                    const std::array<PaletteEntry, 16>& palette) {
  if (processor_has_ssse3())
    convert_pixels_ssse3(words, cached, frame, word_count, palette);
  else
    convert_pixels_portable(words, cached, frame, word_count, palette);
}
