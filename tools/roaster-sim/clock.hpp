// Simulated time in seconds. The model reads it through this interface so tests can step it by hand and the
// program can run it faster than the wall clock.
#pragma once

#include <chrono>

namespace crema::sim {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now_s() const = 0;
};

// Steady time since construction, multiplied by a scale factor (--time-scale).
class ScaledSteadyClock : public Clock {
 public:
  explicit ScaledSteadyClock(double scale) : scale_(scale), start_(std::chrono::steady_clock::now()) {}
  double now_s() const override {
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    return elapsed.count() * scale_;
  }

 private:
  double scale_;
  std::chrono::steady_clock::time_point start_;
};

class ManualClock : public Clock {
 public:
  double now_s() const override { return now_; }
  void set(double seconds) { now_ = seconds; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

}  // namespace crema::sim
