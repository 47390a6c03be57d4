#pragma once
// The host's timings, each with its reason, all on the steady clock.

#include <chrono>
#include <cstdint>

namespace timings {

// A frame pass: the frame thread alternately builds a frame and reads the lock states, so a frame is
// built every two passes, about 30 a second, and a lock's change is seen within two passes. The pass
// sleeps its pace in two parts, the pace less a millisecond and then the last one, as the board's
// passes always have: the close request is looked at before them, the end of the run after them.
inline constexpr std::chrono::milliseconds frame_pass_pace{16};
inline constexpr std::chrono::milliseconds frame_pass_last_part{1};
inline constexpr std::chrono::milliseconds frame_pace = 2 * frame_pass_pace;

// Saving power, a program awake this long without a rest in its key poll never rests: its surface is
// built as it stands, at the frame pace, as without power saving; and the frame thread looks at the
// program at least this often, for one that woke unseen.
inline constexpr std::chrono::seconds awake_without_rest{1};

// The exit sequence looks this often whether the program thread has stopped: about a frame pass, the
// time the program takes to notice the request.
inline constexpr std::chrono::milliseconds exit_look_every = frame_pass_pace;

// The window presents at the pace of a 60 Hz display; cycling, the first presentation comes half a
// pace after its event loop starts, between two of the frame thread's passes.
inline constexpr std::chrono::milliseconds presentation_pace{16};
inline constexpr std::chrono::milliseconds first_presentation = presentation_pace / 2;

// A window manager that does not answer a size request with a window of that size within this time
// has refused it: tiling layouts, kiosk compositors and some maximise buttons impose a size of their
// own. A manager asked to fill a monitor again has as long before its answer is looked at.
inline constexpr std::chrono::milliseconds size_request_timeout{500};
inline constexpr std::chrono::milliseconds refill_look_after = size_request_timeout;

// Monitors set by hand, of which some servers send no event, are looked for at most once a board
// second, with a frame the board brings anyway.
inline constexpr std::chrono::milliseconds monitor_look_interval{1000};

// In milliseconds or nanoseconds of the steady clock, as the planners count.
constexpr std::int64_t in_ms(std::chrono::milliseconds duration) { return duration.count(); }
constexpr std::int64_t in_ns(std::chrono::nanoseconds duration) { return duration.count(); }

}  // namespace timings
