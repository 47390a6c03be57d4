#pragma once
// How the window shows the frame: the window thread's presentation state, what each presentation
// does (the size to ask for, the full-screen change, where the frame lands, whether to draw and show),
// and the Alt+Enter cycle through the full-screen presentations. Decisions only: the window's file
// carries them out with the toolkit, GL and the platform seam.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "host/frames.h"
#include "host/timings.h"

// integer: each board pixel an N x N block at the largest N that fits, centred on black; a step of its
// own, outside the Alt+Enter cycle, which goes on from it to the window.
enum class FullscreenMode : std::int32_t { windowed, stretched, aspect_kept, integer };

// One of the full-screen steps of Alt+Enter.
struct FullScreenStep {
  FullscreenMode mode;
  bool smooth;
  bool operator==(const FullScreenStep&) const = default;
};

struct WindowSize {
  std::int32_t width, height;
  bool operator==(const WindowSize&) const = default;
};

// Where the window's client area lies on the screen.
struct WindowPlace {
  std::int32_t x, y;
  bool operator==(const WindowPlace&) const = default;
};

// A place asked for on the command line (-geometry), as X means it: a negative offset counts from the
// screen's right or bottom edge to the window's, so -0-0 is the bottom-right corner.
struct AskedPlace {
  std::int32_t x = 0, y = 0;
  bool from_right = false, from_bottom = false;
  bool operator==(const AskedPlace&) const = default;
};

// The window's size as the planner follows it, one of:
// - the window has the size it asked for last, or the one a manager gave it back and it kept;
struct SizeSettled {
  bool operator==(const SizeSettled&) const = default;
};
// - a size was asked for and no reshape of that size has come yet. `asked_at` is when, in ms of the
//   steady clock, from the first presentation that sees it; a request made as full screen was left
//   (`leaving_full_screen`) is met first by the size from before full screen, which is no answer;
struct SizeAwaited {
  std::optional<std::int64_t> asked_at;
  bool leaving_full_screen = false;
  bool operator==(const SizeAwaited&) const = default;
};
// - a size asked for and not granted in time: the window was left at `kept`, and the size is not asked
//   for again while it keeps that;
struct SizeRefused {
  WindowSize asked, kept;
  bool operator==(const SizeRefused&) const = default;
};
// - full screen was left through the manager, which gives the window its size back itself: since when.
struct RestoreAwaited {
  std::int64_t since = 0;
  bool operator==(const RestoreAwaited&) const = default;
};
using SizeState = std::variant<SizeSettled, SizeAwaited, SizeRefused, RestoreAwaited>;

// Window thread only.
struct Presentation {
  std::int32_t window_width = 640;  // client size reported by the last reshape
  std::int32_t window_height = 400;
  WindowSize size_asked{640, 400};       // the size last asked for; the window opens at 640 x 400
  SizeState size_state = SizeAwaited{};  // ... and what became of it
  bool reshape_seen = false;             // a reshape came since the last drawing
  bool expose_seen = false;              // the display lost some of what the window showed
  FullscreenMode fullscreen_mode = FullscreenMode::windowed;
  bool fullscreen_smooth = false;                       // full-screen drawing filters linearly
  std::optional<FullscreenMode> fullscreen_request;     // asked for by Alt+Enter, not yet carried out
  std::int64_t presented_frame = 0;                     // latest_frame when the window last drew
  std::optional<WindowPlace> place_before_full_screen;  // where the window was when full screen began
  bool place_to_restore = false;             // full screen was left: the window goes back there once it has its size
  bool full_screen_by_manager = false;       // a window manager made the window full screen, and undoes it
  WindowSize size_before_full_screen{0, 0};  // the window's size as full screen began
  bool tiled_before_full_screen = false;     // that size was the manager's, the frame's refused
  std::int32_t window_scale = 1;             // in the window, each board pixel is this many window pixels square
  std::string full_screen_monitor;           // the name of the monitor full screen fills
  WindowSize size_drawn{0, 0};               // the window's size at the last picture shown
  bool texture_behind = false;               // a frame came while the window awaited its size: its texture is to make
};

// Whether a size was asked for and no reshape of that size has come yet.
inline bool size_awaited(const Presentation& presentation) {
  return std::holds_alternative<SizeAwaited>(presentation.size_state);
}

// The board's first screen, 640 x 400, the size the window opens at when its scale is 1.
inline constexpr WindowSize start_up_frame_size{640, 400};

// The board's largest screen, which the window must fit on the screen at its scale.
inline constexpr WindowSize largest_frame_size{640, 480};

// The window's size for a frame in the window step: the frame's, times the scale.
WindowSize window_size_for(const Presentation& presentation, std::int32_t frame_width, std::int32_t frame_height);

// Before the window opens: each board pixel becomes `scale` window pixels square, and the window opens
// at that scale of the start-up screen.
void set_window_scale(Presentation& presentation, std::int32_t scale);

// Once the window is open: each board pixel becomes `scale` window pixels square, and the next
// presentation asks for the window's size at that scale.
void take_window_scale(Presentation& presentation, std::int32_t scale);

// The largest scale up to `asked` at which the board's largest screen fits on `screen`; 1 at least.
std::int32_t fit_window_scale(std::int32_t asked, WindowSize screen);

enum class Letterbox : std::int32_t { none, sides, top_bottom, around };

struct Placement {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // destination in window pixels, inclusive
  float scale_x = 1, scale_y = 1;
  Letterbox letterbox = Letterbox::none;
  bool smooth = false;
};

// In a window of the frame's size, the frame 1:1; in one of its scale, each pixel a block of that many
// pixels square, never smoothed. In full screen, stretched or with its aspect kept
// and centred, as the mode says, or at the largest whole scale that fits, centred. In a window the window manager gave
// another size, scaled to fit with its aspect kept and centred, as in full screen.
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
  bool paused = false;            // the program is held by the Pause key: the frame is the one held
  std::int64_t now_ms = 0;        // the steady clock, for the size requests' timeout
};

// enter: the toolkit's full screen. leave: carried out by asking for the frame's size, which leaves
// full screen first.
enum class FullscreenChange { none, enter, leave };

// What one presentation does, in this order: fix the window's size for the window manager or free it,
// put the window back where it was or bring it back on the screen, note where the window is, ask for a
// size or change full screen, draw the frame into the window of the given size at the placement (with
// a new texture when the frame is new), and show what was drawn.
struct PresentationSteps {
  bool draw = false;                   // false: nothing changed and nothing at all is done
  std::optional<WindowSize> fix_size;  // the window manager is told the window has this size and no other
  bool free_size = false;              // ... or that it may have any size (full screen)
  bool note_place = false;             // full screen begins: note_window_place with where the window is
  std::optional<WindowSize> ask_window_size;
  FullscreenChange fullscreen_change = FullscreenChange::none;
  std::optional<WindowPlace> restore_place;  // back in the window: where it was before full screen
  bool keep_window_on_screen = false;        // the first frame, or a reshape, in a window
  WindowSize drawn_window{0, 0};
  Placement placement;
  bool new_texture = false;
  bool show_frame = true;  // false: the window awaits the size it asked for, and nothing is drawn or shown
};

// The window thread's decision for each presentation of a frame, with the presentation state brought
// up to date as if it had been carried out: the window follows the frame's size (a size the window
// manager refused is not asked for again while the window keeps the size it was given), a full-screen
// request waits until no size request is pending, and the window draws only when there is a new frame
// to show, or a reshape, an expose, a refusal or a request came. While paused it draws only the frame
// it holds, and only for those.
PresentationSteps plan_presentation(Presentation& presentation, const FrameOnShow& frame);

// Saving power, the window thread sleeps between presentations: the moment, in ms of the steady clock,
// when the next one is due without an event or a frame to bring it: soon where one is owed now (a
// picture to draw again, a full-screen change that can go ahead; at the pace of a 60 Hz display, so
// that a window that cannot draw now is not asked again at once), when a size request or a size
// given back times out; none where only an event or a new frame can bring it, as before the first
// frame.
std::optional<std::int64_t> next_presentation_due(const Presentation& presentation, bool frame_built,
                                                  std::int64_t now_ms);

// Alt+Enter: window, stretched, stretched smooth, aspect kept, aspect kept smooth, and back to the window.
void cycle_fullscreen(Presentation& presentation, FrameCache& cache);

// At start-up: the window goes to full screen at `step` as soon as it has its first size, as if Alt+Enter
// had been pressed that many times; Alt+Enter goes on from there.
void start_in_full_screen(Presentation& presentation, FullScreenStep step);

// The reshape callback's bookkeeping: a reshape to the size asked for grants the request.
void note_window_reshape(Presentation& presentation, std::int32_t width, std::int32_t height);

// The display has lost what the window showed, or some of it (it was uncovered or mapped again): the
// next presentation draws it again.
void note_window_exposed(Presentation& presentation);

// Full screen fills the monitor named `monitor` now: through the window manager (`by_manager`), which
// gives the window its size back when it ends, or by the window alone.
void note_full_screen_filled(Presentation& presentation, const std::string& monitor, bool by_manager);

// Where the window was as full screen began.
void note_window_place(Presentation& presentation, WindowPlace place);

// Without a window manager, just after the window opened at `now` with the size `opened`: where it
// goes at once so that it lies wholly on the screen at the board's size `board`, which it takes at its
// first frame; none when it may stay. A place asked for is honoured as far as the screen allows; a
// window given none is only brought on where it lies off the screen partly or wholly (a window
// wholly off it is never drawn).
std::optional<WindowPlace> start_place(std::optional<AskedPlace> asked, WindowPlace now, WindowSize opened,
                                       WindowSize board, WindowSize screen);

// The nearest place where the whole client area lies on the screen; the top-left corner wins when the
// window is larger than the screen.
WindowPlace place_on_screen(WindowPlace place, WindowSize window, WindowSize screen);
