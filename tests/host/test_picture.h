#pragma once
// The picture the window tests show: sixteen bands of the sixteen indices, a text line and a box.
// The test program draws it on the real screen; the tests draw it again on a screen of their own to
// know what the window must show.

#include "screen/box.h"
#include "screen/text_print.h"

inline void draw_test_picture(Screen& screen) {
  for (int index = 0; index < 16; ++index)
    draw_box(screen, index * 40, 0, index * 40 + 39, 479, static_cast<ColourIndex>(index), draw_mode_filled);
  set_text_color(screen, 14, 1);
  locate_cursor(screen, 15, 30);
  print_text(screen, "Test picture", false);
  draw_box(screen, 100, 300, 540, 330, 12, draw_mode_outline);
}
