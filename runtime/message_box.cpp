/*
 * Boxes go to an installed function, or to stderr when there is none. Separately, the focus
 * functions share the caller's FocusClaims: quickly undone takes are counted until they are
 * refused, then one late take falls due and is noted.
 */
#include "runtime/message_box.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxService> installed_service{nullptr};
}

void set_message_box_service(MessageBoxService service) { installed_service.store(service); }

BoxAnswer show_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner) {
  // Loaded once, so the null test and the call use the same pointer even if another thread
  // replaces it.
  if (const MessageBoxService service = installed_service.load()) return service(title, text, buttons, owner);
  write_box_to_error_output(title, text);
  return BoxAnswer::not_shown;
}

void write_box_to_error_output(std::string_view title, std::string_view text) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
}

bool take_focus_back(FocusClaims& claims, std::int64_t now_ms) {
  const bool undone_at_once = claims.last_ms >= 0 && now_ms - claims.last_ms < focus_undone_within_ms;
  claims.undone_in_a_row = undone_at_once ? claims.undone_in_a_row + 1 : 0;
  // After takes at 0, 100 and 200 ms, one at 300 is refused and last_ms stays 200, so takes
  // succeed again from 450.
  if (claims.undone_in_a_row >= focus_takes_undone_at_most) return false;
  claims.last_ms = now_ms;
  return true;
}

std::optional<std::int64_t> late_focus_take_due(const FocusClaims& claims) {
  if (claims.late_take_made || claims.undone_in_a_row < focus_takes_undone_at_most) return std::nullopt;
  return claims.last_ms + focus_late_take_after_ms;
}

void note_late_focus_take(FocusClaims& claims, std::int64_t now_ms) {
  claims.late_take_made = true;
  claims.last_ms = now_ms;
}
