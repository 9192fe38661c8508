// One realtime-js connection: reads Phoenix frames, answers heartbeats, joins, leaves, broadcasts and token
// updates, and writes through one bounded outbound queue. Everything runs on the connection's strand with
// async reads and writes, so an idle client holds no thread. A client whose queue overflows, or that sends
// no heartbeat within the configured time, is dropped. A channel joined with a token ends when the token
// expires unless a fresh one arrives first.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>  // before Boost: std::exchange with C++20

#include "realtime_service.hpp"
#include "write_queue.hpp"

namespace crema::cloud {

class RealtimeSession : public Member, public std::enable_shared_from_this<RealtimeSession> {
 public:
  RealtimeSession(boost::asio::ip::tcp::socket socket, RealtimeService& service, Vsn vsn, std::string apikey,
                  uint64_t id, std::unique_ptr<AddressSlot> slot);

  void run(const Request& upgrade);

  Vsn vsn() const override { return vsn_; }
  void deliver(SharedFrame frame) override;

 private:
  struct Joined {
    nlohmann::json join_ref;
    bool ack = false;
    bool wants_changes = false;
    bool is_private = false;
    std::optional<uint64_t> feed_key;
    std::optional<int64_t> expires;  // the token's exp, seconds since the epoch
  };

  void on_accept(boost::beast::error_code ec);
  void do_read();
  void on_read(boost::beast::error_code ec);
  void dispatch(const PhxMessage& message, std::optional<Broadcast> binary);

  void on_heartbeat(const PhxMessage& message);
  void on_join(const PhxMessage& message);
  void on_leave(const PhxMessage& message);
  void on_broadcast(const PhxMessage& message, Joined& joined, std::optional<Broadcast> binary);
  void on_access_token(const PhxMessage& message, Joined& joined);
  void leave(const std::string& topic);
  void close_channel(const std::string& topic, const std::string& why);
  void arm_expiry();
  void on_expiry();

  void send(const PhxMessage& message);
  void enqueue(SharedFrame frame);
  void do_write();
  void on_write(boost::beast::error_code ec);
  void arm_heartbeat();
  void drop();
  void finish();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  RealtimeService& service_;
  Vsn vsn_;
  std::string apikey_;
  uint64_t id_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<AddressSlot> slot_;
  boost::asio::steady_timer heartbeat_;
  boost::asio::steady_timer expiry_;
  WriteQueue<SharedFrame> queue_;
  bool finished_ = false;
  std::unordered_map<std::string, Joined> channels_;
};

}  // namespace crema::cloud
