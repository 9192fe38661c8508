// The WebSocket under a Kaleido roaster link: text messages out and in, each step bounded by a deadline. The
// link calls it from the poller's thread, which drives a private I/O context; a read stays pending between
// calls, so a message that arrives late is kept for the next one.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>  // before Boost with C++20

#include "roaster_link.hpp"

namespace crema::bridge {

class KaleidoSocket {
 public:
  using Clock = std::chrono::steady_clock;

  // TCP connect (the settings' connector and time) and the WebSocket handshake on `path` within the I/O time.
  static Result<std::unique_ptr<KaleidoSocket>> open(const Endpoint& endpoint, std::string_view path,
                                                     const LinkSettings& settings);
  ~KaleidoSocket();

  Result<Unit> send(const std::string& text, Clock::time_point deadline);
  // The next message, or nothing when none came before the deadline.
  Result<std::optional<std::string>> receive(Clock::time_point deadline);
  // A close handshake, bounded by the deadline; the socket is closed either way.
  void close(Clock::time_point deadline);

 private:
  explicit KaleidoSocket(Endpoint endpoint);
  void start_read();
  // Runs handlers until `done` or the deadline; false when the deadline came first.
  bool run_until(const bool& done, Clock::time_point deadline);
  std::string failure(const std::string& operation, const boost::system::error_code& ec) const;

  Endpoint endpoint_;
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> inbox_;
  boost::system::error_code read_error_;
  bool read_failed_ = false;
};

}  // namespace crema::bridge
