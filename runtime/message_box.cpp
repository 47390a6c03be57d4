#include "runtime/message_box.h"

#include <atomic>

namespace {
std::atomic<MessageBoxService> installed_service{nullptr};
}

void set_message_box_service(MessageBoxService service) { installed_service.store(service); }

BoxAnswer show_message_box(std::string_view title, std::string_view text, BoxButtons buttons, BoxOwner owner) {
  if (const MessageBoxService service = installed_service.load()) return service(title, text, buttons, owner);
  return buttons == BoxButtons::yes_no ? BoxAnswer::no : BoxAnswer::ok;
}
