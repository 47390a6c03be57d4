#include "host/frame_conversion.h"

#include <cstring>

#ifdef FRAME_CONVERSION_HAS_AVX2_FORM
#include <immintrin.h>
#endif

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

#ifdef FRAME_CONVERSION_HAS_AVX2_FORM
// Thirty-two pixels a step: one byte shuffle per colour channel looks all of them up in that
// channel's 16-entry table, and two rounds of interleaving put the channels back together as pixels.
// The shuffles and the interleaving work within each 16-byte half, so the low half holds pixels 0 to
// 15 and the high half 16 to 31, each written where it belongs. The frame goes through the caches,
// where the window thread finds it for the upload soon after. `frame` is 16-byte aligned.
__attribute__((target("avx2"))) void convert_pixels_avx2(const PixelWord* words, std::uint64_t* cached,
                                                         std::uint32_t* frame, std::uint32_t word_count,
                                                         const std::array<PaletteEntry, 16>& palette) {
  alignas(32) std::uint8_t channel[4][32];
  for (int index = 0; index < 16; ++index)
    for (int c = 0; c < 4; ++c)
      channel[c][index] = channel[c][index + 16] = static_cast<std::uint8_t>(palette[index] >> (8 * c));
  // Written out in full: a lambda would not share the function's instruction set, and arrays of
  // vectors go through memory.
  const __m256i blue = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel[0]));
  const __m256i green = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel[1]));
  const __m256i red = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel[2]));
  const __m256i alpha = _mm256_load_si256(reinterpret_cast<const __m256i*>(channel[3]));
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);

  std::uint32_t i = 0;
  for (; i + 4 <= word_count; i += 4) {
    const auto first = static_cast<long long>(words[i].load(std::memory_order_relaxed));
    const auto second = static_cast<long long>(words[i + 1].load(std::memory_order_relaxed));
    const auto third = static_cast<long long>(words[i + 2].load(std::memory_order_relaxed));
    const auto fourth = static_cast<long long>(words[i + 3].load(std::memory_order_relaxed));
    const __m256i indices = _mm256_set_epi64x(fourth, third, second, first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cached + i), indices);
    const __m256i masked = _mm256_and_si256(indices, low_nibbles);
    const __m256i b = _mm256_shuffle_epi8(blue, masked), g = _mm256_shuffle_epi8(green, masked);
    const __m256i r = _mm256_shuffle_epi8(red, masked), a = _mm256_shuffle_epi8(alpha, masked);
    const __m256i bg_low = _mm256_unpacklo_epi8(b, g), bg_high = _mm256_unpackhi_epi8(b, g);
    const __m256i ra_low = _mm256_unpacklo_epi8(r, a), ra_high = _mm256_unpackhi_epi8(r, a);
    const __m256i pixels_0 = _mm256_unpacklo_epi16(bg_low, ra_low), pixels_1 = _mm256_unpackhi_epi16(bg_low, ra_low);
    const __m256i pixels_2 = _mm256_unpacklo_epi16(bg_high, ra_high),
                  pixels_3 = _mm256_unpackhi_epi16(bg_high, ra_high);
    auto* out = reinterpret_cast<__m128i*>(frame + std::size_t{i} * 8);
    _mm_store_si128(out, _mm256_castsi256_si128(pixels_0));
    _mm_store_si128(out + 1, _mm256_castsi256_si128(pixels_1));
    _mm_store_si128(out + 2, _mm256_castsi256_si128(pixels_2));
    _mm_store_si128(out + 3, _mm256_castsi256_si128(pixels_3));
    _mm_store_si128(out + 4, _mm256_extracti128_si256(pixels_0, 1));
    _mm_store_si128(out + 5, _mm256_extracti128_si256(pixels_1, 1));
    _mm_store_si128(out + 6, _mm256_extracti128_si256(pixels_2, 1));
    _mm_store_si128(out + 7, _mm256_extracti128_si256(pixels_3, 1));
  }
  if (i < word_count)
    convert_pixels_portable(words + i, cached + i, frame + std::size_t{i} * 8, word_count - i, palette);
}

bool processor_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

void convert_pixels(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame, std::uint32_t word_count,
                    const std::array<PaletteEntry, 16>& palette) {
  if (processor_has_avx2())
    convert_pixels_avx2(words, cached, frame, word_count, palette);
  else
    convert_pixels_portable(words, cached, frame, word_count, palette);
}
#else
bool processor_has_avx2() { return false; }

void convert_pixels(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame, std::uint32_t word_count,
                    const std::array<PaletteEntry, 16>& palette) {
  convert_pixels_portable(words, cached, frame, word_count, palette);
}
#endif
