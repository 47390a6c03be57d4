#include "host/presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "screen/text_value.h"

Placement compute_placement(const Presentation& presentation, std::int32_t frame_width, std::int32_t frame_height,
                            std::int32_t window_width, std::int32_t window_height) {
  const bool full_screen = presentation.fullscreen_mode != FullscreenMode::windowed;
  const bool keep_aspect = presentation.fullscreen_mode != FullscreenMode::stretched;
  Placement placement;
  placement.smooth = full_screen && presentation.fullscreen_smooth;
  const std::int32_t fw = frame_width, fh = frame_height, ww = window_width, wh = window_height;

  if (fw == ww && fh == wh) {
    placement = Placement{0, 0, fw - 1, fh - 1, 1.0f, 1.0f, Letterbox::none, false};
    return placement;
  }
  // A window smaller than the frame has no whole scale: cut at 1:1 it would lose the title and the
  // clock, so the frame keeps its aspect instead.
  if (presentation.fullscreen_mode == FullscreenMode::integer && ww >= fw && wh >= fh) {
    const std::int32_t scale = std::max(1, std::min(ww / fw, wh / fh));
    placement.left = ww / 2 - fw * scale / 2;
    placement.top = wh / 2 - fh * scale / 2;
    placement.right = placement.left + fw * scale - 1;
    placement.bottom = placement.top + fh * scale - 1;
    placement.scale_x = placement.scale_y = static_cast<float>(scale);
    placement.letterbox = Letterbox::around;
    placement.smooth = false;
    return placement;
  }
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
    placement.letterbox = Letterbox::sides;
  } else {
    const auto height = static_cast<std::int32_t>(static_cast<float>(ww) / frame_aspect);
    placement.top = wh / 2 - height / 2;
    placement.right = ww - 1;
    placement.bottom = placement.top + height - 1;
    placement.letterbox = Letterbox::top_bottom;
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

namespace {

void ask_for_size(Presentation& presentation, PresentationSteps& steps, WindowSize size, std::int64_t now_ms,
                  bool leaving_full_screen = false) {
  steps.ask_window_size = size;
  steps.fix_size = size;
  presentation.size_asked = size;
  presentation.size_state = SizeAwaited{now_ms, leaving_full_screen};
}

}  // namespace

WindowSize window_size_for(const Presentation& presentation, std::int32_t frame_width, std::int32_t frame_height) {
  return WindowSize{frame_width * presentation.window_scale, frame_height * presentation.window_scale};
}

void set_window_scale(Presentation& presentation, std::int32_t scale) {
  presentation.window_scale = scale;
  presentation.size_asked = window_size_for(presentation, start_up_frame_size.width, start_up_frame_size.height);
  presentation.window_width = presentation.size_asked.width;
  presentation.window_height = presentation.size_asked.height;
}

void take_window_scale(Presentation& presentation, std::int32_t scale) {
  presentation.window_scale = scale;
  presentation.expose_seen = true;
}

std::int32_t fit_window_scale(std::int32_t asked, WindowSize screen) {
  std::int32_t scale = asked;
  while (scale > 1 &&
         (largest_frame_size.width * scale > screen.width || largest_frame_size.height * scale > screen.height))
    --scale;
  return scale;
}

PresentationSteps plan_presentation(Presentation& presentation, const FrameOnShow& frame) {
  PresentationSteps steps;
  const WindowSize window{presentation.window_width, presentation.window_height};
  const std::int64_t timeout = timings::in_ms(timings::size_request_timeout);
  bool refused_now = false;
  if (auto* awaited = std::get_if<SizeAwaited>(&presentation.size_state)) {
    if (!awaited->asked_at) awaited->asked_at = frame.now_ms;
    if (frame.now_ms - *awaited->asked_at >= timeout) {
      presentation.size_state = SizeRefused{presentation.size_asked, window};
      refused_now = true;
    }
  }
  // A manager that gives no size back within the time a size request has is not waited for longer.
  bool restore_given_up = false;
  if (const auto* restore = std::get_if<RestoreAwaited>(&presentation.size_state);
      restore != nullptr && frame.now_ms - restore->since >= timeout) {
    presentation.size_state = SizeSettled{};
    restore_given_up = true;
  }
  const bool new_frame = !frame.paused && (frame.latest_frame != presentation.presented_frame || frame.newly_shown);
  if (!new_frame && !presentation.fullscreen_request && !presentation.reshape_seen && !presentation.expose_seen &&
      !refused_now && !restore_given_up)
    return steps;
  steps.draw = true;
  const bool reshaped = std::exchange(presentation.reshape_seen, false);
  presentation.expose_seen = false;
  const WindowSize wanted = window_size_for(presentation, frame.width, frame.height);

  // In a window, the window takes the frame's size at its scale, whatever changed it; but a size
  // already asked for is awaited, and one refused is not asked for again while the window keeps the
  // size it was left at. So it does before it goes to full screen: the toolkit gives it back the size
  // it had then. A window never placed (the first frame) or given a new size is brought wholly onto
  // the screen, also before full screen, which keeps the window's offset where no window manager
  // places it.
  if (presentation.fullscreen_mode == FullscreenMode::windowed) {
    // Leaving full screen gives the window back the size it had before, which the frame may have
    // changed since: the first reshape after it is no answer to the request, which is made again.
    auto* awaited = std::get_if<SizeAwaited>(&presentation.size_state);
    const bool restored_other_size = awaited != nullptr && awaited->leaving_full_screen && reshaped && window != wanted;
    if (reshaped && awaited != nullptr) awaited->leaving_full_screen = false;
    // The manager that ended full screen gives the window its size back: the one it had before, where
    // the frame's is asked for again if it differs (unless that was a tile already, kept as then), or
    // one of the manager's own (a tiling layout's), which the window takes with the place that goes
    // with it, as if a request for the frame's size had been refused. Asked for then, a size or a place
    // would be answered with the full-screen size: sway, still leaving it, gives that.
    if (reshaped && std::holds_alternative<RestoreAwaited>(presentation.size_state)) {
      presentation.size_state = SizeSettled{};
      const bool tile_again = presentation.tiled_before_full_screen && window == presentation.size_before_full_screen;
      if (window != wanted && (window != presentation.size_before_full_screen || tile_again)) {
        presentation.size_state = SizeRefused{wanted, window};
        presentation.place_to_restore = false;
      }
    }
    const bool restore_awaited = std::holds_alternative<RestoreAwaited>(presentation.size_state);
    const bool answer_awaited = size_awaited(presentation) && presentation.size_asked == wanted && !restored_other_size;
    const bool refused = presentation.size_state == SizeState{SizeRefused{wanted, window}};
    if (window != wanted && !answer_awaited && !refused && !restore_awaited)
      ask_for_size(presentation, steps, wanted, frame.now_ms);
    steps.keep_window_on_screen = reshaped || presentation.presented_frame == 0;
    if (presentation.place_to_restore && !size_awaited(presentation) && !restore_awaited) {
      steps.restore_place = presentation.place_before_full_screen;
      presentation.place_to_restore = false;
    }
  }

  // Full screen is changed only once the window has the size last asked for, or was refused it, and
  // has shown a picture: a compositor decides how to manage an X window (sway whether it floats) when
  // its first picture comes, and it must meet the window's fixed size then, not full screen's.
  const bool picture_shown = presentation.size_drawn != WindowSize{0, 0};
  if (!size_awaited(presentation) && presentation.fullscreen_request && picture_shown) {
    const FullscreenMode request = *presentation.fullscreen_request;
    if (request != FullscreenMode::windowed) {
      if (presentation.fullscreen_mode == FullscreenMode::windowed) {
        steps.fullscreen_change = FullscreenChange::enter;
        steps.free_size = true;
        steps.note_place = true;
        presentation.size_before_full_screen = window;
        const auto* refused = std::get_if<SizeRefused>(&presentation.size_state);
        presentation.tiled_before_full_screen = refused != nullptr && refused->kept == window;
      }
    } else if (presentation.fullscreen_mode != FullscreenMode::windowed) {
      steps.fullscreen_change = FullscreenChange::leave;
      if (presentation.full_screen_by_manager) {
        // The manager gives the size back itself; asked for now, the frame's would race it.
        steps.fix_size = wanted;
        presentation.size_state = RestoreAwaited{frame.now_ms};
      } else {
        ask_for_size(presentation, steps, wanted, frame.now_ms, true);
      }
      presentation.place_to_restore = presentation.place_before_full_screen.has_value();
    }
    presentation.fullscreen_mode = request;
    presentation.fullscreen_request.reset();
  }

  steps.drawn_window = window;
  steps.placement = compute_placement(presentation, frame.width, frame.height, window.width, window.height);
  // A window still waiting for the size it asked for shows nothing of this frame, which would be drawn
  // shrunk or stretched into the old size for as long as the request takes: it keeps what it showed.
  // A texture not made meanwhile is made at the next picture.
  const bool awaiting_size = presentation.fullscreen_mode == FullscreenMode::windowed &&
                             ((size_awaited(presentation) && window != presentation.size_asked) ||
                              std::holds_alternative<RestoreAwaited>(presentation.size_state));
  steps.show_frame = !awaiting_size;
  // The GL driver learns the window's new size at the first picture drawn after it, which may still
  // be drawn at the old size: the picture after a change of size is drawn twice.
  if (steps.show_frame && window != presentation.size_drawn) {
    presentation.size_drawn = window;
    presentation.expose_seen = true;
  }
  if (awaiting_size)
    presentation.texture_behind = presentation.texture_behind || frame.newly_shown;
  else
    steps.new_texture = frame.newly_shown || std::exchange(presentation.texture_behind, false);
  if (!frame.paused) presentation.presented_frame = frame.latest_frame;
  return steps;
}

std::optional<std::int64_t> next_presentation_due(const Presentation& presentation, bool frame_built,
                                                  std::int64_t now_ms) {
  if (!frame_built) return std::nullopt;
  std::optional<std::int64_t> due;
  const auto no_later_than = [&due](std::int64_t moment) { due = due ? std::min(*due, moment) : moment; };
  const bool picture_shown = presentation.size_drawn != WindowSize{0, 0};
  const std::int64_t timeout = timings::in_ms(timings::size_request_timeout);
  if (presentation.expose_seen || presentation.reshape_seen ||
      (presentation.fullscreen_request && !size_awaited(presentation) && picture_shown))
    no_later_than(now_ms);
  if (const auto* awaited = std::get_if<SizeAwaited>(&presentation.size_state))
    no_later_than(awaited->asked_at ? *awaited->asked_at + timeout : now_ms);
  if (const auto* restore = std::get_if<RestoreAwaited>(&presentation.size_state))
    no_later_than(restore->since + timeout);
  if (due) due = std::max(*due, now_ms + timings::in_ms(timings::presentation_pace));
  return due;
}

void cycle_fullscreen(Presentation& presentation, FrameCache& cache) {
  struct Position {
    FullscreenMode mode;
    bool smooth;
  };
  static constexpr Position cycle[5] = {
      {FullscreenMode::windowed, false},    {FullscreenMode::stretched, false},  {FullscreenMode::stretched, true},
      {FullscreenMode::aspect_kept, false}, {FullscreenMode::aspect_kept, true},
  };
  const FullscreenMode mode = presentation.fullscreen_request.value_or(presentation.fullscreen_mode);
  // The whole-scale step stands outside the cycle: from it the next step is the window.
  const int position = mode == FullscreenMode::integer ? 4
                       : mode == FullscreenMode::windowed
                           ? 0
                           : (mode == FullscreenMode::stretched ? 1 : 3) + (presentation.fullscreen_smooth ? 1 : 0);
  const Position next = cycle[(position + 1) % 5];
  presentation.fullscreen_smooth = next.smooth;
  // A step that comes back to the mode in force cancels a request not yet carried out.
  if (next.mode != presentation.fullscreen_mode)
    presentation.fullscreen_request = next.mode;
  else
    presentation.fullscreen_request.reset();
  cache.force_rebuild.store(1);
}

void start_in_full_screen(Presentation& presentation, FullScreenStep step) {
  presentation.fullscreen_smooth = step.smooth;
  if (step.mode != FullscreenMode::windowed) presentation.fullscreen_request = step.mode;
}

void note_window_reshape(Presentation& presentation, std::int32_t width, std::int32_t height) {
  presentation.window_width = width;
  presentation.window_height = height;
  if (size_awaited(presentation) && WindowSize{width, height} == presentation.size_asked)
    presentation.size_state = SizeSettled{};
  presentation.reshape_seen = true;
}

void note_window_exposed(Presentation& presentation) { presentation.expose_seen = true; }

void note_full_screen_filled(Presentation& presentation, const std::string& monitor, bool by_manager) {
  presentation.full_screen_monitor = monitor;
  presentation.full_screen_by_manager = by_manager;
}

void note_window_place(Presentation& presentation, WindowPlace place) { presentation.place_before_full_screen = place; }

WindowPlace place_on_screen(WindowPlace place, WindowSize window, WindowSize screen) {
  place.x = std::max(0, std::min(place.x, screen.width - window.width));
  place.y = std::max(0, std::min(place.y, screen.height - window.height));
  return place;
}

std::optional<WindowPlace> start_place(std::optional<AskedPlace> asked, WindowPlace now, WindowSize opened,
                                       WindowSize board, WindowSize screen) {
  if (asked) {
    const WindowPlace wanted{asked->from_right ? screen.width - board.width + asked->x : asked->x,
                             asked->from_bottom ? screen.height - board.height + asked->y : asked->y};
    return place_on_screen(wanted, board, screen);
  }
  if (place_on_screen(now, opened, screen) == now) return std::nullopt;
  return place_on_screen(now, board, screen);
}
