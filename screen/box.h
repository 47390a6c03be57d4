#pragma once
// Outline and filled boxes in one colour, with single-precision corners rounded to whole pixels (an
// exact half to the even pixel) and clipped to the view rectangle. Program thread only.

#include <cstdint>

#include "screen/surface.h"

inline constexpr std::int32_t draw_mode_outline = 1;
inline constexpr std::int32_t draw_mode_filled = 2;

// Corners in any order; the colour is reduced to its low four bits.
void draw_box(Screen& screen, float x1, float y1, float x2, float y2, std::uint32_t colour, std::int32_t draw_mode);
