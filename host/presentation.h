#pragma once
// How the window shows the frame: the window thread's presentation state, where the frame lands in the
// window, and the Alt+Enter cycle through the full-screen presentations.

#include <cstdint>

#include "host/frames.h"

struct Presentation {
  std::int32_t window_width = 640;  // client size reported by the last reshape
  std::int32_t window_height = 400;
  std::int32_t reshape_pending = 1;  // a size change was asked for and its reshape has not come yet
  std::int32_t reshape_seen = 0;     // a reshape came since the last drawing
  std::int32_t fullscreen_mode = 0;  // 0 windowed, 1 full screen stretched, 2 full screen, aspect kept
  std::int32_t fullscreen_smooth = 0;
  std::int32_t fullscreen_request = -1;  // mode asked for by Alt+Enter, -1 for none
  std::int64_t presented_frame = 0;      // latest_frame when the window last drew
  std::uint32_t frame_texture = 0;       // OpenGL name of the shown frame's texture, 0 for none
  std::int32_t texture_width = 0;        // sides of the texture as uploaded
  std::int32_t texture_height = 0;
  bool texture_mipmapped = false;  // the last fallback, always filtered linearly
  std::int32_t busy = 0;
};

enum Letterbox : std::int32_t { letterbox_none = 0, letterbox_sides = 1, letterbox_top_bottom = 2 };

struct Placement {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // destination in window pixels, inclusive
  float scale_x = 1, scale_y = 1;
  std::int32_t letterbox = letterbox_none;
  bool smooth = false;
};

Placement compute_placement(const Presentation& presentation, std::int32_t frame_width, std::int32_t frame_height,
                            std::int32_t window_width, std::int32_t window_height);

// Where the frame rectangle from pixel (a, b) to pixel (c, d) lands in the window.
struct WindowRect {
  std::int32_t left, top, width, height;
};
WindowRect place_frame_rect(const Placement& placement, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

// Alt+Enter: window, stretched, stretched smooth, aspect kept, aspect kept smooth, and back to the window.
void cycle_fullscreen(Presentation& presentation, FrameCache& cache);

// The reshape callback's bookkeeping.
void note_window_reshape(Presentation& presentation, std::int32_t width, std::int32_t height);
