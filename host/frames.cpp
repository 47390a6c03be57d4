/*
 * Turns the program's drawing surface into numbered frames and passes them to the window through a
 * set of slots. A slot goes from free to filling, ready and shown, and back to free; the states
 * change under one lock, while the pixels are converted outside it by the side that holds the slot
 * as filling. plan_frame_pass decides when a frame is due, and build_frame makes one unless the
 * surface is being changed or still matches the cached copy. On the other side
 * choose_frame_to_show picks the newest ready frame and frees the older ones.
 */
#include "host/frames.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <thread>

#include "host/frame_conversion.h"
#include "host/timings.h"
#include "runtime/message_box.h"

namespace {

// The slot to fill: the oldest ready frame that was never shown, or better a free slot, highest first.
int reserve_slot(FrameSlots& frames) {
  std::lock_guard guard(frames.lock);
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(frames.slots.size()); ++i) {
    const FrameSlot& slot = frames.slots[i];
    if (slot.state == slot_ready && slot.number < frames.frame_counter &&
        (chosen < 0 || slot.number < frames.slots[chosen].number))
      chosen = i;
  }
  // A free slot overrides the choice above. With frame 4 shown, 5 and 6 ready and none free, frame
  // 5 is given up; slots being shown or filled are not taken, and if no others exist the result is
  // -1.
  for (int i = static_cast<int>(frames.slots.size()) - 1; i >= 0; --i) {
    if (frames.slots[i].state == slot_free) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) return -1;
  FrameSlot& slot = frames.slots[chosen];
  slot.state = slot_filling;
  // The number is spent even if the build is then dropped as unchanged, so numbers may have gaps;
  // their order is what counts.
  slot.number = frames.frame_counter++;
  return chosen;
}

// The lock also publishes the pixels: a thread that later finds the slot ready under it sees the
// finished conversion.
void release_slot(FrameSlots& frames, int index, FrameSlotState state) {
  std::lock_guard guard(frames.lock);
  frames.slots[index].state = state;
}

// Compares the surface with the cached copy. The surface is read a word at a time, as it must be while
// the program thread writes it; the cache is plain memory, read two words a load. A block is finished
// before the test so that the loop stays short.
bool surface_matches_cache(const Surface& surface, const FrameCache& cache) {
  const std::uint32_t word_count = cache.size / pixels_per_word;
  const PixelWord* words = surface.pixels.get();
  const std::uint64_t* cached = cache.pixels.get();
  constexpr std::uint32_t block = 128;
  std::uint32_t i = 0;
  for (; i + block <= word_count; i += block) {
#ifdef __SSE2__
    __m128i d0 = _mm_setzero_si128(), d1 = _mm_setzero_si128();
    for (std::uint32_t k = i; k < i + block; k += 4) {
      // _mm_set_epi64x takes the high half first, so word k + 1 precedes word k to match the order
      // in which the cache is loaded.
      const __m128i a = _mm_set_epi64x(static_cast<long long>(words[k + 1].load(std::memory_order_relaxed)),
                                       static_cast<long long>(words[k].load(std::memory_order_relaxed)));
      const __m128i b = _mm_set_epi64x(static_cast<long long>(words[k + 3].load(std::memory_order_relaxed)),
                                       static_cast<long long>(words[k + 2].load(std::memory_order_relaxed)));
      d0 = _mm_or_si128(d0, _mm_xor_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cached + k))));
      d1 = _mm_or_si128(d1, _mm_xor_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cached + k + 2))));
    }
    const __m128i d = _mm_or_si128(d0, d1);
    // Equal words XOR to zero, and one differing bit stays set through the ORs. The mask is 0xFFFF
    // when all 16 bytes are zero.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF) return false;
#else
    std::uint64_t difference = 0;
    for (std::uint32_t k = i; k < i + block; ++k) difference |= words[k].load(std::memory_order_relaxed) ^ cached[k];
    if (difference != 0) return false;
#endif
  }
  // The words after the last full block: of 300, two blocks cover 256 and this loop the other 44.
  for (; i < word_count; ++i)
    if (words[i].load(std::memory_order_relaxed) != cached[i]) return false;
  // The pixels are palette indices, so a changed colour alters the picture even when no word
  // differs.
  for (std::size_t c = 0; c < cache.palette.size(); ++c)
    if (surface.palette[c].load() != cache.palette[c]) return false;
  return true;
}

void copy_and_convert(const Surface& surface, FrameCache& cache, FrameSlot& slot) {
  // The conversion reads the cached palette, not the surface's, so frame and cache agree even if
  // the program changes a colour meanwhile; the next comparison then finds the difference.
  for (std::size_t c = 0; c < cache.palette.size(); ++c) cache.palette[c] = surface.palette[c].load();
  convert_pixels(surface.pixels.get(), cache.pixels.get(), slot.pixels.get(), cache.size / pixels_per_word,
                 cache.palette);
}

void build_from(FrameSlots& frames, const Surface& surface) {
  const int index = reserve_slot(frames);
  if (index < 0) {
    show_message_box("Alert", "Software frame buffer: Failed to find available frame", BoxButtons::ok, BoxOwner::none);
    return;
  }
  FrameSlot& slot = frames.slots[index];
  FrameCache& cache = frames.cache;

  const std::uint32_t size = std::uint32_t{surface.width} * surface.height;
  // A new size goes straight to a rebuild, as the fresh cache holds nothing to compare with.
  if (cache.size != size) {
    cache.pixels = std::make_unique<std::uint64_t[]>(size / pixels_per_word);
    cache.size = size;
  } else if (cache.force_rebuild.load() == 0 && cache.have_previous == 1 && surface_matches_cache(surface, cache)) {
    // Nothing new to show: latest_frame stays, so the window does not draw the same picture again.
    release_slot(frames, index, slot_free);
    return;
  }

  const std::int32_t bytes = static_cast<std::int32_t>(size * 4);
  // Capacity is in bytes and does not shrink, so a smaller surface reuses the buffer. The old one
  // is released first so that both are not held at once.
  if (slot.capacity < bytes) {
    slot.pixels.reset();
    slot.pixels = std::make_unique_for_overwrite<std::uint32_t[]>(size);
    slot.capacity = bytes;
  }
  slot.width = surface.width;
  slot.height = surface.height;
  copy_and_convert(surface, cache, slot);

  // The slot becomes ready before latest_frame announces its number; the other way round, a reader
  // could see the number and find no such frame ready.
  release_slot(frames, index, slot_ready);
  frames.latest_frame.store(slot.number);
  cache.force_rebuild.store(0);
  cache.have_previous = 1;
}

}  // namespace

// Moves a request from 1 to 2 and leaves other states alone. The yield gives the waiting thread a
// chance to run.
void grant_surface_change(Screen& screen) {
  std::int32_t requested = 1;
  if (screen.mode_change_state.compare_exchange_strong(requested, 2)) std::this_thread::yield();
}

FramePassPlan plan_frame_pass(const FramePassView& view) {
  constexpr std::int64_t frame_pace = timings::in_ns(timings::frame_pace);
  constexpr std::int64_t awake_without_rest = timings::in_ns(timings::awake_without_rest);
  FramePassPlan plan;
  // Earliest moment for the next build; with no build yet it is due at once.
  const std::int64_t paced = view.last_build == 0 ? view.now : view.last_build + frame_pace;
  const bool rest_unbuilt = view.rests != view.rests_built || view.rebuild_asked;
  // At the longest a second: a program that woke unseen and never rests again is found that way.
  plan.sleep_until = view.now + awake_without_rest;
  if (view.resting) {
    if (!rest_unbuilt) return plan;
    if (view.now >= paced) {
      plan.build_at_rest = true;
      return plan;
    }
    // A rest that comes too soon after the last build is put off to the paced moment, not lost.
    plan.sleep_until = paced;
    return plan;
  }
  // Held by the Pause key at the end of a statement: its first rest after the pause wakes the frame thread.
  if (view.paused) return plan;
  // Awake: the next rest wakes the frame thread, unless the program keeps drawing without one.
  const std::int64_t long_awake = view.awake_since + awake_without_rest;
  // If the program woke at 5.0 s, a pass at 5.3 s sleeps until 6.0 s; from then on it is built as
  // it stands, at the frame pace.
  if (view.now < long_awake) {
    plan.sleep_until = long_awake;
    return plan;
  }
  if (view.now >= paced) {
    plan.build_as_it_stands = true;
    plan.sleep_until = view.now + frame_pace;
  } else {
    plan.sleep_until = paced;
  }
  return plan;
}

// The first grant comes before the surface is read, and a granted change leaves the state at 2,
// which skips the build. The second answers a request made during the build without waiting for
// the next pass.
void build_frame(FrameSlots& frames, Screen& screen) {
  grant_surface_change(screen);
  if (screen.mode_change_state.load() == 0) build_from(frames, *screen.visible.load());
  grant_surface_change(screen);
}

FrameChoice frame_on_screen(FrameSlots& frames) {
  std::lock_guard guard(frames.lock);
  FrameChoice choice;
  for (int i = 0; i < static_cast<int>(frames.slots.size()); ++i)
    if (frames.slots[i].state == slot_shown) choice.shown_before = i;
  choice.best = choice.shown_before;
  return choice;
}

// With frame 4 shown and 5 and 6 ready, 6 becomes shown and 4 and 5 are freed; a slot still
// filling is left alone. With nothing newer, the frame already on screen is returned.
FrameChoice choose_frame_to_show(FrameSlots& frames) {
  std::lock_guard guard(frames.lock);
  auto& slots = frames.slots;
  FrameChoice choice;
  for (int i = 0; i < static_cast<int>(slots.size()); ++i)
    if (slots[i].state == slot_shown) choice.shown_before = i;
  const std::int64_t shown_number = choice.shown_before >= 0 ? slots[choice.shown_before].number : 0;
  for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
    if (slots[i].state == slot_ready && slots[i].number > shown_number &&
        (choice.best < 0 || slots[i].number > slots[choice.best].number))
      choice.best = i;
  }
  if (choice.best < 0) {
    choice.best = choice.shown_before;
    return choice;
  }
  const std::int64_t best_number = slots[choice.best].number;
  for (FrameSlot& slot : slots)
    if (slot.number < best_number && (slot.state == slot_ready || slot.state == slot_shown)) slot.state = slot_free;
  slots[choice.best].state = slot_shown;
  return choice;
}

// Gives the side itself when it is a power of two: 512 stays 512, 640 becomes 1024. The side may
// be 1073741824 at most, the largest power an int32_t holds.
std::int32_t power_of_two_above(std::int32_t side) {
  std::int32_t power = 1;
  while (power < side) power *= 2;
  return power;
}

// Puts the frame in the top-left corner of a zeroed area at least as large. A 640 x 480 frame in
// 1024 x 512 also gets column 639 repeated at 640 and row 479 at 480, so sampling just past the
// edge finds the edge's colour. Width and height must be at least 1.
std::vector<std::uint32_t> pad_frame(const FrameSlot& slot, std::int32_t padded_width, std::int32_t padded_height) {
  const std::int32_t width = slot.width, height = slot.height;
  std::vector<std::uint32_t> padded(std::size_t(padded_width) * padded_height, 0);
  const std::uint32_t* source = slot.pixels.get();
  auto row_of = [&](std::int32_t y) { return padded.data() + std::size_t(y) * padded_width; };
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint32_t* row = row_of(y);
    std::memcpy(row, source + std::size_t(y) * width, std::size_t(width) * 4);
    if (width < padded_width) row[width] = row[width - 1];
  }
  // Comes after the loop, so the copied row already includes its repeated last pixel and the
  // corner is filled too.
  if (height < padded_height) std::memcpy(row_of(height), row_of(height - 1), std::size_t(padded_width) * 4);
  return padded;
}
