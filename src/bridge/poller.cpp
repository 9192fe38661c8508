/*
 * Runs one roaster connection on its own thread. run opens a link with the opener, reads it at the
 * poll interval and reports through the events; after any failure it waits the retry time and
 * opens again. Control requests from other threads queue under the mutex and are written between
 * reads. The destructor stops and joins the thread, so events may still fire until it returns.
 */
#include "poller.hpp"

namespace crema::bridge {
namespace {

// The message given to controls that arrive while no link is open.
constexpr char kNotConnected[] = "로스터가 연결되어 있지 않습니다.";

}  // namespace

Poller::Poller(Target target, LinkSettings settings, PollTiming timing, PollerEvents events,
               LinkOpener opener)
    : target_(std::move(target)),
      settings_(std::move(settings)),
      timing_(timing),
      events_(std::move(events)),
      opener_(std::move(opener)),
      thread_([this] { run(); }) {}

Poller::~Poller() {
  stop();
  thread_.join();
}

void Poller::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
}

bool Poller::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void Poller::request_control(Control control, double value, std::function<void(const WriteOutcome&)> done) {
  std::lock_guard lock(mutex_);
  controls_.push_back({control, value, std::move(done)});
  wake_.notify_all();
}

void Poller::run_controls(RoasterLink* link, std::unique_lock<std::mutex>& lock) {
  while (!controls_.empty()) {
    PendingControl pending = std::move(controls_.front());
    controls_.pop_front();
    // The lock is released during the write so other threads can queue requests or call stop while
    // the roaster answers.
    lock.unlock();
    pending.done(link ? link->write(pending.control, pending.value)
                      : WriteOutcome{false, false, kNotConnected});
    lock.lock();
  }
}

bool Poller::wait_until(std::chrono::steady_clock::time_point when, RoasterLink* link) {
  std::unique_lock lock(mutex_);
  for (;;) {
    run_controls(link, lock);
    if (stopping_) return false;
    // A wake by stop or by a new control loops back to run controls and check stopping; a false
    // predicate at the deadline means the time came, so it returns true.
    if (wake_.wait_until(lock, when, [this] { return stopping_ || !controls_.empty(); })) continue;
    return true;
  }
}

void Poller::poll_connected(RoasterLink& link) {
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    Result<Values> values = link.read();
    if (!values) {
      events_.error(values.error().message);
      events_.disconnected();
      return;
    }
    events_.data(values.value());
    // The next read is timed from the previous schedule, not from when this read ended, which
    // keeps a steady rate. An overrun moves it to now instead of catching up in a burst: with a
    // 500 ms interval, a read that takes 700 ms is followed at once by the next.
    next = std::max(next + timing_.interval, std::chrono::steady_clock::now());
    if (!wait_until(next, &link)) return;
  }
}

void Poller::run() {
  std::string last_error;
  for (;;) {
    auto link = opener_(target_, settings_);
    if (link) {
      last_error.clear();
      events_.connected();
      poll_connected(*link.value());
    } else if (link.error().message != last_error) {
      // A roaster that stays unreachable is reported once, not every retry.
      last_error = link.error().message;
      events_.error(last_error);
    }
    if (!wait_until(std::chrono::steady_clock::now() + timing_.retry, nullptr)) break;
  }
  std::unique_lock lock(mutex_);
  // Controls queued after the last wait are answered here as not connected, so every caller still
  // gets a reply.
  run_controls(nullptr, lock);
  finished_ = true;
}

}  // namespace crema::bridge
