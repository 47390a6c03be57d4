#include "host/service_manager.h"

#include <systemd/sd-daemon.h>

#include <cstdint>
#include <cstdlib>

bool service_manager_listening() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  return socket != nullptr && *socket != '\0';
}

std::optional<std::chrono::microseconds> service_watchdog_interval() {
  std::uint64_t microseconds = 0;
  if (!service_manager_listening() || sd_watchdog_enabled(0, &microseconds) <= 0 || microseconds == 0)
    return std::nullopt;
  return std::chrono::microseconds(microseconds);
}

void tell_service_manager(const char* state) { sd_notify(0, state); }
