/*
 * Keeps, per topic, an immutable shared list of weakly held members, which join and leave replace
 * under the lock. A broadcast walks whichever list was current when it began. A topic whose list
 * empties is removed, so members reports 0 for it.
 */
#include "channel_registry.hpp"

namespace crema::cloud {

void ChannelRegistry::join(const std::string& topic, const std::shared_ptr<Member>& member, bool self) {
  std::lock_guard lock(mutex_);
  auto& slot = topics_[topic];
  auto next = slot ? std::make_shared<Entries>(*slot) : std::make_shared<Entries>();
  // Joining again replaces the earlier entry, so the latest self flag holds and the member is not
  // delivered to twice.
  std::erase_if(*next, [&](const Entry& e) { return e.key == member.get(); });
  next->push_back(Entry{member, member.get(), self});
  slot = std::move(next);
}

void ChannelRegistry::leave(const std::string& topic, const Member* member) {
  std::lock_guard lock(mutex_);
  auto it = topics_.find(topic);
  if (it == topics_.end()) return;
  auto next = std::make_shared<Entries>(*it->second);
  std::erase_if(*next, [&](const Entry& e) { return e.key == member; });
  if (next->empty())
    topics_.erase(it);
  else
    it->second = std::move(next);
}

size_t ChannelRegistry::broadcast(const Broadcast& broadcast, const Member* sender) const {
  std::shared_ptr<const Entries> entries;
  {
    std::lock_guard lock(mutex_);
    auto it = topics_.find(broadcast.topic);
    if (it == topics_.end()) return 0;
    entries = it->second;
  }
  // Encoded once per protocol version, then shared by every recipient.
  SharedFrame frames[2];
  bool encoded[2] = {false, false};
  size_t delivered = 0;
  for (const auto& entry : *entries) {
    if (entry.key == sender && !entry.self) continue;
    auto member = entry.member.lock();
    if (!member) continue;
    // Slot 1 holds the v2 frame, slot 0 the other version's. A null frame (raw bytes that cannot
    // be sent) skips the member uncounted.
    int v = member->vsn() == Vsn::v2 ? 1 : 0;
    if (!encoded[v]) {
      frames[v] = encode_broadcast(member->vsn(), broadcast);
      encoded[v] = true;
    }
    if (!frames[v]) continue;
    member->deliver(frames[v]);
    ++delivered;
  }
  return delivered;
}

size_t ChannelRegistry::members(const std::string& topic) const {
  std::lock_guard lock(mutex_);
  auto it = topics_.find(topic);
  return it == topics_.end() ? 0 : it->second->size();
}

}  // namespace crema::cloud
