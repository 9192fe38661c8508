#include "rate_limiter.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

using namespace std::chrono_literals;
using Clock = RateLimiter::Clock;

TEST(RateLimiter, SlidingWindowPerKey) {
  const Clock::time_point t0{};
  RateLimiter limiter(3, 60s);
  // {key, seconds after t0, allowed}
  struct Step {
    const char* key;
    int at;
    bool allowed;
  };
  const Step steps[] = {
      {"127.0.0.1", 0, true},   {"127.0.0.1", 10, true},
      {"127.0.0.1", 20, true},  {"127.0.0.1", 30, false},  // fourth within a minute
      {"127.0.0.2", 30, true},                             // another key has its own budget
      {"127.0.0.1", 59, false},  // the first event is 59 s old: still inside the window
      {"127.0.0.1", 60, true},   // ...and at 60 s it has left it
      {"127.0.0.1", 61, false},  // 10 s, 20 s and 60 s are still counted
      {"127.0.0.1", 80, true},   // 10 s and 20 s have left
  };
  for (const auto& s : steps)
    EXPECT_EQ(limiter.allow(s.key, t0 + std::chrono::seconds(s.at)), s.allowed) << s.key << " at " << s.at;
}

TEST(RateLimiter, RefusedAttemptsAreNotCounted) {
  const Clock::time_point t0{};
  RateLimiter limiter(1, 10s);
  EXPECT_TRUE(limiter.allow("k", t0));
  for (int i = 1; i < 10; ++i) EXPECT_FALSE(limiter.allow("k", t0 + std::chrono::seconds(i)));
  EXPECT_TRUE(limiter.allow("k", t0 + 10s));
}

}  // namespace
}  // namespace crema::cloud
