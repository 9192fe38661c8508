// The realtime endpoint of crema-cloud: owns the channel registry, the database change feed, the relay
// between instances and the database listener feeding both; admits WebSocket upgrades (apikey, Origin,
// protocol version) and answers the REST broadcast route. Sessions come back here to authorise joins.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>  // before Boost: std::exchange with C++20

#include "api_error.hpp"
#include "authenticate.hpp"
#include "change_feed.hpp"
#include "channel_registry.hpp"
#include "cluster_relay.hpp"
#include "http_types.hpp"
#include "pg_listener.hpp"

namespace crema::cloud {

struct RealtimeConfig {
  std::string conninfo;
  int statement_timeout_ms = 10000;
  std::chrono::milliseconds heartbeat_timeout{60000};
  size_t queue_frames = 256;               // outbound frames a client may have waiting before it is dropped
  size_t queue_bytes = 8 * 1024 * 1024;    // and the bytes they may add up to
  size_t max_payload_bytes = 256 * 1024;   // one broadcast's payload, over the socket or over HTTP
  size_t max_channels = 100;               // topics one connection may join
  size_t max_connections_per_address = 1000;
  // A frame is a payload plus its envelope; larger ones close the connection unread.
  size_t max_message_bytes() const { return max_payload_bytes + 16 * 1024; }
};

struct RealtimeStats {
  std::atomic<uint64_t> connections{0};
  std::atomic<uint64_t> dropped_slow{0};
  std::atomic<uint64_t> dropped_idle{0};
  std::atomic<uint64_t> refused_busy_address{0};
};

// Open connections per client address, so one address cannot hold every socket the process can open.
class AddressCounter {
 public:
  explicit AddressCounter(size_t limit) : limit_(limit) {}
  bool try_add(const std::string& address);
  void remove(const std::string& address);

 private:
  size_t limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, size_t> open_;
};

// Holds one place in an AddressCounter for as long as it lives.
class AddressSlot {
 public:
  AddressSlot(AddressCounter& counter, std::string address)
      : counter_(counter), address_(std::move(address)) {}
  ~AddressSlot() { counter_.remove(address_); }
  AddressSlot(const AddressSlot&) = delete;
  AddressSlot& operator=(const AddressSlot&) = delete;

 private:
  AddressCounter& counter_;
  std::string address_;
};

// Broadcast-only "live:" channels are open to signed-out viewers (the share token in the name is the secret);
// database changes, private channels and every other topic need a signed-in user's token.
bool topic_needs_user(std::string_view topic, bool wants_changes, bool is_private);

class RealtimeService {
 public:
  RealtimeService(RealtimeConfig config, Authenticator& auth);

  Result<Unit> start();
  void stop();
  void allow_origin(std::string origin) { origins_.insert(std::move(origin)); }

  // The upgrade hook of /realtime/v1/websocket: a refusal to answer, or nullopt once it took the socket.
  std::optional<Response> upgrade(const Request& request, boost::asio::ip::tcp::socket& socket);

  // Everything else under /realtime/v1: POST /api/broadcast.
  Response handle(const Request& request, std::string_view path, std::string_view query);

  // The context a join (or an access_token update) runs with; `token` absent means the apikey alone.
  ApiResult<AuthContext> authorize(std::string_view topic, bool wants_changes, bool is_private,
                                   std::string_view apikey, std::optional<std::string_view> token);

  // Local fan-out, then the other instances.
  void broadcast(const Broadcast& broadcast, const Member* sender);

  // Why a broadcast payload is refused (too large, not JSON, nested too deeply), or nothing.
  std::optional<std::string> payload_refusal(const Broadcast& broadcast) const;

  int64_t next_binding_id() { return next_binding_id_++; }
  ChannelRegistry& registry() { return registry_; }
  ChangeFeed& feed() { return feed_; }
  const RealtimeConfig& config() const { return config_; }
  RealtimeStats& stats() { return stats_; }

 private:
  Response broadcast_over_http(const Request& request, std::string_view query);

  RealtimeConfig config_;
  Authenticator& auth_;
  std::set<std::string> origins_{"crema://app"};
  ChannelRegistry registry_;
  ChangeFeed feed_;
  ClusterRelay relay_;
  PgListener listener_;
  RealtimeStats stats_;
  AddressCounter addresses_;
  std::atomic<int64_t> next_binding_id_{1000};
  std::atomic<uint64_t> next_session_id_{1};
};

}  // namespace crema::cloud
