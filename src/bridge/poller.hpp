// The roaster side of one target, on its own thread: connect, read every interval, run control writes between
// reads, and after a failure report it and connect again. Events are called on the poller's thread; the hub
// moves them to its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "roaster_link.hpp"

namespace crema::bridge {

struct PollTiming {
  std::chrono::milliseconds interval{500};
  std::chrono::milliseconds retry{2000};
};

struct PollerEvents {
  std::function<void()> connected;
  std::function<void(const Values&)> data;
  std::function<void(const std::string&)> error;
  // An established roaster connection ended; the poller is already trying again.
  std::function<void()> disconnected;
};

using LinkOpener = std::function<Result<std::unique_ptr<RoasterLink>>(const Target&, const LinkSettings&)>;

class Poller {
 public:
  Poller(Target target, LinkSettings settings, PollTiming timing, PollerEvents events,
         LinkOpener opener = open_link);
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // `done` runs on the poller's thread, also when the control cannot be written (no connection, stopping).
  void request_control(Control control, double value, std::function<void(const WriteOutcome&)> done);

  // Asks the thread to end; the destructor waits for it.
  void stop();
  bool finished() const;

 private:
  struct PendingControl {
    Control control;
    double value;
    std::function<void(const WriteOutcome&)> done;
  };

  void run();
  void poll_connected(RoasterLink& link);
  // False when stopping. Runs controls that arrive meanwhile when a link is given.
  bool wait_until(std::chrono::steady_clock::time_point when, RoasterLink* link);
  void run_controls(RoasterLink* link, std::unique_lock<std::mutex>& lock);

  const Target target_;
  const LinkSettings settings_;
  const PollTiming timing_;
  const PollerEvents events_;
  const LinkOpener opener_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool finished_ = false;
  std::deque<PendingControl> controls_;
  std::thread thread_;  // last: starts after everything above exists
};

}  // namespace crema::bridge
