// The connection's port field: at most one open port behind its own mutex. An exchange that throws while
// holding the mutex leaves the slot poisoned: the port is then in an unknown state (half a request written, a
// reply unread), so later exchanges are refused rather than fed a stale reply. Replacing the port is still
// allowed.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "serial_port.hpp"

namespace crema::serial {

class PortSlot {
 public:
  // Runs `exchange(std::optional<SerialPort>&)` with the mutex held for its whole run; nullopt when poisoned.
  template <typename F>
  auto with_port(F&& exchange) -> std::optional<std::invoke_result_t<F, std::optional<SerialPort>&>> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::nullopt;
    PoisonOnThrow guard{poisoned_};
    return std::forward<F>(exchange)(port_);
  }

  // Puts a new port in (or none); the one that was there is closed.
  void replace(std::optional<SerialPort> port) {
    std::lock_guard lock(mutex_);
    port_ = std::move(port);
  }

 private:
  struct PoisonOnThrow {
    bool& poisoned;
    int exceptions_before = std::uncaught_exceptions();
    ~PoisonOnThrow() {
      if (std::uncaught_exceptions() > exceptions_before) poisoned = true;
    }
  };

  std::mutex mutex_;
  std::optional<SerialPort> port_;
  bool poisoned_ = false;
};

}  // namespace crema::serial
