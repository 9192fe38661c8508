// Broadcasts between crema-cloud instances sharing one database: each broadcast is published with pg_notify
// and every instance LISTENs (through PgListener) and fans it out to its own members, dropping the echo of
// its own messages by instance id. A message too large for a notification (8000 bytes) is stored in an
// unlogged table row and the notification carries only its key. Instances greet each other on the same channel
// (at start, when they meet a new one, and every 30 s); while no other instance has been heard from, nothing is
// published at all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "channel_registry.hpp"
#include "frame_codec.hpp"
#include "pg_session.hpp"

namespace crema::cloud {

inline constexpr std::string_view kBroadcastChannel = "crema_realtime_broadcast";

class ClusterRelay {
 public:
  // `max_envelope_bytes`: larger broadcasts stay on this instance.
  ClusterRelay(std::string conninfo, ChannelRegistry& registry, size_t max_envelope_bytes);
  ~ClusterRelay();
  ClusterRelay(const ClusterRelay&) = delete;
  ClusterRelay& operator=(const ClusterRelay&) = delete;

  void start();
  void stop();

  // Queues the broadcast for the other instances; never blocks on the database. Raw-byte payloads stay local.
  void publish(const Broadcast& broadcast);

  // A notification on kBroadcastChannel; called on the listener thread.
  void on_notice(std::string_view payload);

 private:
  bool has_peers();    // with mutex_ held
  void queue_hello();  // with mutex_ held
  void run_publisher();
  void send(const std::string& envelope);
  void deliver(const std::string& envelope);

  std::string instance_;
  ChannelRegistry& registry_;
  PgSession publisher_;  // publisher thread only
  PgSession fetcher_;    // listener thread only
  size_t max_envelope_bytes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  size_t queued_bytes_ = 0;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> peers_;  // instance → last heard
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace crema::cloud
