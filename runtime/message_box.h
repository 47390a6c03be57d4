#pragma once
// Modal message boxes: the run-time error report asks Yes or No, the other boxes only tell and take OK.
// The boxes are a service of the display; start-up installs the real one, tests their own.

#include <cstdint>
#include <optional>
#include <string_view>

enum class BoxButtons { yes_no, ok };
enum class BoxAnswer { yes, no, ok, not_shown };  // not_shown: no display could show the box
enum class BoxOwner { none, program_window };     // an owned box stays with the program's window

using MessageBoxService = BoxAnswer (*)(std::string_view title, std::string_view text, BoxButtons buttons,
                                        BoxOwner owner);

void set_message_box_service(MessageBoxService service);

// Shows the box on the calling thread and waits for its answer. With no service installed the box
// cannot be shown: its title and text go to the error output instead, and the answer is not_shown.
BoxAnswer show_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner);

// The box written to the error output, as "title: text", for a box that cannot be shown.
void write_box_to_error_output(std::string_view title, std::string_view text);

// A box takes the focus back whenever its owner window takes it (a click into it, say), so that keys
// meant for the box do not go to a program waiting for its answer. A window manager that hands the
// focus straight back each time would keep both at it without end, the display busy with nothing
// else: after a few takes that the owner undid at once, the box leaves the focus where the manager
// put it, until the owner takes it again at a person's pace.
struct FocusClaims {
  std::int64_t last_ms = -1;  // the last take, on the steady clock; -1 for none
  int undone_in_a_row = 0;    // takes undone within focus_undone_within_ms of each other
  bool late_take_made = false;
};
inline constexpr std::int64_t focus_undone_within_ms = 250;
inline constexpr int focus_takes_undone_at_most = 3;

// Whether to take the focus back now, the owner having taken it; a take is recorded.
bool take_focus_back(FocusClaims& claims, std::int64_t now_ms);

// A compositor whose X windows are shown only some time after they are mapped undoes the box's first
// takes at once, before it shows the box, and then leaves the focus with the owner: nothing undoes a
// take any more, but nothing makes one either. So once the takes are given up, the box takes the focus
// once more this long after its last take, if the owner still has it.
inline constexpr std::int64_t focus_late_take_after_ms = 300;

// When that late take is due; none while the box still takes the focus back, or once it was made.
std::optional<std::int64_t> late_focus_take_due(const FocusClaims& claims);
// Records the late take, made or not: a take undone at once after it is not taken back.
void note_late_focus_take(FocusClaims& claims, std::int64_t now_ms);
