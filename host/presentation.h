#pragma once
// How the window shows the frame: the window thread's presentation state, what each presentation
// does (the size to ask for, the full-screen change, where the frame lands, whether to draw and show),
// and the Alt+Enter cycle through the full-screen presentations. Decisions only: the window's file
// carries them out with the toolkit and GL.

#include <cstdint>
#include <optional>

#include "host/frames.h"

enum class FullscreenMode : std::int32_t { windowed, stretched, aspect_kept };

// Window thread only.
struct Presentation {
  std::int32_t window_width = 640;  // client size reported by the last reshape
  std::int32_t window_height = 400;
  bool reshape_pending = true;  // a size change was asked for and its reshape has not come yet
  bool reshape_seen = false;    // a reshape came since the last drawing
  FullscreenMode fullscreen_mode = FullscreenMode::windowed;
  bool fullscreen_smooth = false;                    // full-screen drawing filters linearly
  std::optional<FullscreenMode> fullscreen_request;  // asked for by Alt+Enter, not yet carried out
  std::int64_t presented_frame = 0;                  // latest_frame when the window last drew
};

enum class Letterbox : std::int32_t { none, sides, top_bottom };

struct Placement {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // destination in window pixels, inclusive
  float scale_x = 1, scale_y = 1;
  Letterbox letterbox = Letterbox::none;
  bool smooth = false;
};

Placement compute_placement(const Presentation& presentation, std::int32_t frame_width, std::int32_t frame_height,
                            std::int32_t window_width, std::int32_t window_height);

// Where the frame rectangle from pixel (a, b) to pixel (c, d) lands in the window.
struct WindowRect {
  std::int32_t left, top, width, height;
};
WindowRect place_frame_rect(const Placement& placement, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

// The frame the window is about to show, as choose_frame_to_show left it.
struct FrameOnShow {
  std::int32_t width = 0, height = 0;
  bool newly_shown = false;       // newer than the frame shown before
  std::int64_t latest_frame = 0;  // the frame thread's latest_frame when looked at
  bool paused = false;            // the program is held by the Pause key
};

struct WindowSize {
  std::int32_t width, height;
  bool operator==(const WindowSize&) const = default;
};

// enter: the toolkit's full screen. leave: carried out by asking for the frame's size, which leaves
// full screen first.
enum class FullscreenChange { none, enter, leave };

// What one presentation does, in this order: ask for a size or change full screen, bring the window
// back on the screen, draw the frame into the window of the given size at the placement (with a new
// texture when the frame is new), and show what was drawn.
struct PresentationSteps {
  bool draw = false;  // false: nothing changed and nothing at all is done
  std::optional<WindowSize> ask_window_size;
  FullscreenChange fullscreen_change = FullscreenChange::none;
  bool keep_window_on_screen = false;  // the first frame, or a reshape, in a window
  WindowSize drawn_window{0, 0};
  Placement placement;
  bool new_texture = false;
  bool swap_buffers = false;  // false while paused: the window keeps the image it had
};

// The window thread's decision for each presentation of a frame, with the presentation state brought
// up to date as if it had been carried out: the window follows the frame's size (any difference is
// undone), a full-screen request waits until no reshape is pending, and a frame already drawn is not
// drawn again unless a reshape or a request came.
PresentationSteps plan_presentation(Presentation& presentation, const FrameOnShow& frame);

// Alt+Enter: window, stretched, stretched smooth, aspect kept, aspect kept smooth, and back to the window.
void cycle_fullscreen(Presentation& presentation, FrameCache& cache);

// The reshape callback's bookkeeping.
void note_window_reshape(Presentation& presentation, std::int32_t width, std::int32_t height);
