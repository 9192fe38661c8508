// Sliding-window limits per key (a client address, an address and an e-mail): at most `limit` events in any
// span of `window`. In memory, per process; the per-account sign-in limit, which must hold across instances,
// is kept in PostgreSQL instead.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace crema::cloud {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // True and counted when the key has room; false (and not counted) when it is at its limit.
  bool allow(std::string_view key, Clock::time_point now);

 private:
  void forget_idle(Clock::time_point now);

  size_t limit_;
  Clock::duration window_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
};

}  // namespace crema::cloud
