// The development server's HTTP listener: one thread per connection, keep-alive, and the peer address written
// into kPeerHeader (replacing any a client sent). It stands in for crema-cloud's HttpServer in tests and
// benches until that server sets the header itself; nothing else about it is meant for production.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <utility>  // before Boost: std::exchange with C++20

#include "http_types.hpp"
#include "result.hpp"

namespace crema::cloud {

class DevListener {
 public:
  explicit DevListener(std::function<Response(const Request&)> handler) : handler_(std::move(handler)) {}

  Result<boost::asio::ip::tcp::endpoint> start(const boost::asio::ip::tcp::endpoint& endpoint);

  // Accepts until stop() is called (from another thread), then ends the open connections and returns once
  // their threads are done, so nothing they use is destroyed under them.
  void run();
  void stop();

 private:
  void serve(boost::asio::ip::tcp::socket socket);

  std::function<Response(const Request&)> handler_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable all_closed_;
  std::set<int> open_sockets_;  // guarded by mutex_
};

}  // namespace crema::cloud
