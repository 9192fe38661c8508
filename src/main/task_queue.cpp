/*
 * Runs posted jobs on a fixed set of workers that share one locked deque; post appends a job and
 * wakes one worker.
 */
#include "task_queue.hpp"

namespace crema::host {

TaskQueue::TaskQueue(size_t threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

// Queued jobs are moved out under the lock and destroyed only after every worker has joined;
// workers return at stopping_ even if jobs remain.
TaskQueue::~TaskQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TaskQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void TaskQueue::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs outside the lock so other workers can take jobs meanwhile.
    job();
  }
}

}  // namespace crema::host
