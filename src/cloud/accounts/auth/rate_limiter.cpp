#include "rate_limiter.hpp"

namespace crema::cloud {
namespace {

// Past this many keys the idle ones are dropped, so a flood of distinct addresses cannot grow memory
// unbounded.
constexpr size_t kKeysBeforeSweep = 50000;

}  // namespace

void RateLimiter::forget_idle(Clock::time_point now) {
  std::erase_if(events_, [&](const auto& entry) {
    return entry.second.empty() || entry.second.back() <= now - window_;
  });
}

bool RateLimiter::allow(std::string_view key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (events_.size() >= kKeysBeforeSweep) forget_idle(now);
  auto& times = events_[std::string(key)];
  while (!times.empty() && times.front() <= now - window_) times.pop_front();
  if (times.size() >= limit_) return false;
  times.push_back(now);
  return true;
}

}  // namespace crema::cloud
