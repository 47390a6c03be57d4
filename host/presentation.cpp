#include "host/presentation.h"

#include <cmath>
#include <cstdlib>

#include "screen/text_value.h"

Placement compute_placement(const Presentation& presentation, std::int32_t frame_width, std::int32_t frame_height,
                            std::int32_t window_width, std::int32_t window_height) {
  const bool full_screen = presentation.fullscreen_mode > 0;
  const bool keep_aspect = presentation.fullscreen_mode == 2;
  Placement placement;
  placement.smooth = full_screen && presentation.fullscreen_smooth != 0;
  const std::int32_t fw = frame_width, fh = frame_height, ww = window_width, wh = window_height;

  if (fw == ww && fh == wh) {
    placement = Placement{0, 0, fw - 1, fh - 1, 1.0f, 1.0f, letterbox_none, false};
    return placement;
  }
  if (!full_screen) {  // the frame at its own size in the top-left corner
    placement.right = fw - 1;
    placement.bottom = fh - 1;
  } else {
    const float frame_aspect = static_cast<float>(fw) / static_cast<float>(fh);
    const float window_aspect = static_cast<float>(ww) / static_cast<float>(wh);
    if (!keep_aspect || window_aspect == frame_aspect) {
      placement.right = ww - 1;
      placement.bottom = wh - 1;
    } else if (window_aspect > frame_aspect) {
      const auto width = static_cast<std::int32_t>(frame_aspect * static_cast<float>(wh));
      placement.left = ww / 2 - width / 2;
      placement.right = placement.left + width - 1;
      placement.bottom = wh - 1;
      placement.letterbox = letterbox_sides;
    } else {
      const auto height = static_cast<std::int32_t>(static_cast<float>(ww) / frame_aspect);
      placement.top = wh / 2 - height / 2;
      placement.right = ww - 1;
      placement.bottom = placement.top + height - 1;
      placement.letterbox = letterbox_top_bottom;
    }
  }
  placement.scale_x = static_cast<float>(placement.right - placement.left + 1) / static_cast<float>(fw);
  placement.scale_y = static_cast<float>(placement.bottom - placement.top + 1) / static_cast<float>(fh);
  return placement;
}

WindowRect place_frame_rect(const Placement& placement, std::int32_t a, std::int32_t b, std::int32_t c,
                            std::int32_t d) {
  WindowRect rect;
  rect.left = nearest_int(placement.scale_x * static_cast<float>(a)) + placement.left;
  rect.top = nearest_int(placement.scale_y * static_cast<float>(b)) + placement.top;
  rect.width = static_cast<std::int32_t>(0.99f + static_cast<float>(std::abs(c - a) + 1) * placement.scale_x);
  rect.height = static_cast<std::int32_t>(0.99f + static_cast<float>(std::abs(d - b) + 1) * placement.scale_y);
  return rect;
}

void cycle_fullscreen(Presentation& presentation, FrameCache& cache) {
  // Positions: 0 window; 1 stretched; 2 stretched, smooth; 3 aspect kept; 4 aspect kept, smooth.
  static constexpr std::int32_t mode_at[5] = {0, 1, 1, 2, 2};
  static constexpr std::int32_t smooth_at[5] = {0, 0, 1, 0, 1};
  const std::int32_t mode =
      presentation.fullscreen_request != -1 ? presentation.fullscreen_request : presentation.fullscreen_mode;
  const std::int32_t position = mode == 0 ? 0 : (mode == 1 ? 1 : 3) + (presentation.fullscreen_smooth != 0 ? 1 : 0);
  const std::int32_t next = (position + 1) % 5;
  presentation.fullscreen_smooth = smooth_at[next];
  // A step that comes back to the mode in force cancels a request not yet carried out.
  presentation.fullscreen_request = mode_at[next] != presentation.fullscreen_mode ? mode_at[next] : -1;
  cache.force_rebuild.store(1);
}

void note_window_reshape(Presentation& presentation, std::int32_t width, std::int32_t height) {
  presentation.window_width = width;
  presentation.window_height = height;
  presentation.reshape_pending = 0;
  presentation.reshape_seen = 1;
}
