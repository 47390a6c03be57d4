#pragma once
// The service manager that started the board, where one did and listens (NOTIFY_SOCKET, systemd's
// Type=notify): it is told when the board's first picture is shown, that it is alive, and that it is
// stopping. Without one, none of this does anything.

#include <chrono>
#include <optional>

// At start-up, before the threads. Whether a service manager listens.
bool service_manager_listening();

// At start-up. The interval within which the manager's watchdog wants to hear that the board is alive;
// none where it does not watch.
std::optional<std::chrono::microseconds> service_watchdog_interval();

// Any thread. Does not block. "READY=1", "WATCHDOG=1", "STOPPING=1" and the like; nothing without a
// manager.
void tell_service_manager(const char* state);
