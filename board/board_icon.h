#pragma once
// The board's icon: its flag over its three alliance bars with their shades, drawn with the board's
// own glyphs, boxes and colours.

#include <cstdint>
#include <vector>

// The icon, `size` pixels square, row by row, each pixel 0xAARRGGBB and opaque.
std::vector<std::uint32_t> draw_board_icon(int size);

// The window's icon at 16, 32, 48 and 64 pixels, one after another, each as its width, its height and
// its pixels.
std::vector<std::uint32_t> board_window_icon();
