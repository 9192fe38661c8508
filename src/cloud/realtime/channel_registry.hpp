// Who is joined to which topic, and the broadcast fan-out over them. Members are held weakly: a session that
// is gone is skipped, and each session leaves its topics itself when it closes.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame_codec.hpp"

namespace crema::cloud {

// A connected client as the fan-out sees it; implemented by the WebSocket session.
class Member {
 public:
  virtual ~Member() = default;
  virtual Vsn vsn() const = 0;
  // Queues a frame for the socket; safe from any thread.
  virtual void deliver(SharedFrame frame) = 0;
};

class ChannelRegistry {
 public:
  // `self`: the member also receives its own broadcasts.
  void join(const std::string& topic, const std::shared_ptr<Member>& member, bool self);
  void leave(const std::string& topic, const Member* member);

  // Delivers to every member of the topic except `sender` (unless it joined with self); answers how many.
  size_t broadcast(const Broadcast& broadcast, const Member* sender) const;

  size_t members(const std::string& topic) const;

 private:
  struct Entry {
    std::weak_ptr<Member> member;
    const Member* key;
    bool self;
  };
  using Entries = std::vector<Entry>;

  // Copy-on-write lists: a broadcast takes the current list and walks it without holding the lock, so a join
  // never waits for a fan-out to 2,000 members.
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Entries>> topics_;
};

}  // namespace crema::cloud
