#pragma once
// Frames: the frame thread turns the surface through its palette into true-colour frames in one of three
// slots, and the window thread shows the newest. Choosing a slot and changing a slot's state happen
// under the one lock; a slot's pixels are written only while it is filling and read only while shown.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "screen/surface.h"

enum FrameSlotState : std::int32_t { slot_free = 1, slot_filling = 2, slot_ready = 3, slot_shown = 4 };

// A frame pixel is 0xAARRGGBB in little-endian order, so its bytes read blue, green, red, alpha.
struct FrameSlot {
  std::int32_t state = slot_free;
  std::int64_t number = 0;  // frame_counter when the slot was reserved
  std::unique_ptr<std::uint32_t[]> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t capacity = 0;  // bytes; buffers are reused and only ever grow
};

// The frame thread's copy of the surface as last built, to skip frames of an unchanged surface.
struct FrameCache {
  std::unique_ptr<std::uint64_t[]> pixels;  // colour indices, 8 a word as on the surface
  std::uint32_t size = 0;                   // bytes
  std::array<PaletteEntry, 16> palette{};
  std::int32_t have_previous = 0;
  std::atomic<std::int32_t> force_rebuild{0};  // set on the window thread by a full-screen change
};

struct FrameSlots {
  std::mutex lock;
  std::array<FrameSlot, 3> slots;
  std::int64_t frame_counter = 1;  // frame thread only; the first frame is number 1
  std::atomic<std::int64_t> latest_frame{0};
  FrameCache cache;
};

// One frame pass's work on the frame thread: grants a pending surface change, and otherwise builds a
// frame of the visible surface, or gives the slot back when the surface has not changed. Only a new
// frame moves latest_frame.
void build_frame(FrameSlots& frames, Screen& screen);

// The frame thread's part in a surface change the program thread asked for: it stands aside between
// two builds (build_frame does it too).
void grant_surface_change(Screen& screen);

// Saving power, the frame thread sleeps until it is needed, and builds a frame when the program has
// drawn and rests in its key poll, so that a frame shows the surface as whole statements left it.
// What it knows at a wake-up, all in nanoseconds of the steady clock:
struct FramePassView {
  std::int64_t now = 0;
  std::int64_t last_build = 0;    // when it last built, or looked for a change; 0 for never
  std::uint64_t rests = 0;        // the program's rests begun so far
  std::uint64_t rests_built = 0;  // ... of which the frame thread has built the last
  bool resting = false;           // the program rests now
  std::int64_t awake_since = 0;   // when it last woke, or started
  bool rebuild_asked = false;     // the window asked for a frame (a full-screen change)
  bool paused = false;            // the Pause key holds the program, and the window its frame
};

// What it does then, and until when it sleeps: at most one build every frame pace, as often as the
// frame passes build without power saving. A program that stays awake for a second without a rest
// never rests in a key poll: its surface is built as it stands, at that pace, as without power saving.
// A paused program draws nothing and is not built.
struct FramePassPlan {
  bool build_at_rest = false;  // under the rest's reading lock, if the program still rests
  bool build_as_it_stands = false;
  std::int64_t sleep_until = 0;
};
FramePassPlan plan_frame_pass(const FramePassView& view);

// The window thread's choice: the slot shown so far, and the newest ready frame to show instead, which
// it marks shown while freeing every older frame. best is -1 when nothing was ever built.
struct FrameChoice {
  int best = -1;
  int shown_before = -1;
};
FrameChoice choose_frame_to_show(FrameSlots& frames);

// The frame shown so far, as best and shown_before, changing nothing: while the program is paused the
// window holds it, however many newer frames are built.
FrameChoice frame_on_screen(FrameSlots& frames);

// Smallest power of two not below `side`.
std::int32_t power_of_two_above(std::int32_t side);

// The frame in the top-left corner of a texture of power-of-two sides, the column right of it repeating
// its last column and the row below repeating its last row; the rest is black.
std::vector<std::uint32_t> pad_frame(const FrameSlot& slot, std::int32_t padded_width, std::int32_t padded_height);
