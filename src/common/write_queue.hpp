// The outbound queue of one socket that writes one frame at a time: bounded in bytes and in frames, and safe to
// clear while a write is in flight (the frame being written stays alive until its write completes).
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace crema {

// `Frame` is anything a socket write can borrow from; `size_of(frame)` gives its bytes.
template <typename Frame>
class WriteQueue {
 public:
  struct Limits {
    size_t bytes;
    size_t frames;
  };

  enum class Push {
    start_write,  // the queue was idle: write front() now
    queued,       // a write is in flight; this frame follows it
    overflow,     // over the limits: nothing was added
  };

  explicit WriteQueue(Limits limits) : limits_(limits) {}

  Push push(Frame frame, size_t bytes) {
    if (frames_.size() >= limits_.frames || pending_bytes_ + bytes > limits_.bytes) return Push::overflow;
    pending_bytes_ += bytes;
    frames_.emplace_back(Entry{std::move(frame), bytes});
    if (writing_) return Push::queued;
    writing_ = true;
    return Push::start_write;
  }

  // The frame being written; only while writing().
  const Frame& front() const { return frames_.front().frame; }
  bool writing() const { return writing_; }

  // The write of front() finished: releases it; true when the next frame is to be written.
  bool written() {
    if (!writing_ || frames_.empty()) return writing_ = false;
    pending_bytes_ -= frames_.front().bytes;
    frames_.pop_front();
    writing_ = !frames_.empty();
    return writing_;
  }

  // Drops every frame that is not being written.
  void clear() {
    auto keep = frames_.begin();
    if (writing_ && keep != frames_.end()) ++keep;
    for (auto it = keep; it != frames_.end(); ++it) pending_bytes_ -= it->bytes;
    frames_.erase(keep, frames_.end());
  }

  size_t bytes() const { return pending_bytes_; }
  size_t size() const { return frames_.size(); }

 private:
  struct Entry {
    Frame frame;
    size_t bytes;
  };
  Limits limits_;
  std::deque<Entry> frames_;
  size_t pending_bytes_ = 0;
  bool writing_ = false;
};

}  // namespace crema
