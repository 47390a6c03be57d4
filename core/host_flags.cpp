#include "core/host_flags.h"

void raise_error(HostFlags& flags, std::int32_t code) {
  const std::uint32_t recorded = code > 0 ? static_cast<std::uint32_t>(code) : error_illegal_function_call;
  std::uint32_t none = 0;
  if (flags.pending_error.compare_exchange_strong(none, recorded)) flags.event_pending.store(1);
}
