#pragma once
// Turning surface pixels into frame pixels: each word of 8 colour indices is copied into the frame
// cache and its pixels written out as their palette entries.

#include <array>
#include <cstdint>

#include "screen/surface.h"

// Picks the fastest form the processor has.
void convert_pixels(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame, std::uint32_t word_count,
                    const std::array<PaletteEntry, 16>& palette);

// The forms themselves, for the tests: any processor, and an x86-64 one with AVX2's byte shuffles.
void convert_pixels_portable(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame,
                             std::uint32_t word_count, const std::array<PaletteEntry, 16>& palette);
#if defined(__x86_64__) || defined(__i386__)
#define FRAME_CONVERSION_HAS_AVX2_FORM 1
void convert_pixels_avx2(const PixelWord* words, std::uint64_t* cached, std::uint32_t* frame, std::uint32_t word_count,
                         const std::array<PaletteEntry, 16>& palette);
#endif
bool processor_has_avx2();
