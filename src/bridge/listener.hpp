// Accepts TCP connections on one address and hands each socket to a session starter.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <utility>  // before Boost with C++20

#include "result.hpp"

namespace crema::bridge {

using tcp = boost::asio::ip::tcp;

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  using Starter = std::function<void(tcp::socket)>;

  // Binds and listens; the error names the address and the reason.
  static Result<std::shared_ptr<Listener>> open(boost::asio::io_context& io, const tcp::endpoint& endpoint,
                                                Starter starter);

  void run() { do_accept(); }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  Listener(boost::asio::io_context& io, Starter starter)
      : io_(io), acceptor_(io), starter_(std::move(starter)) {}
  void do_accept();

  boost::asio::io_context& io_;
  tcp::acceptor acceptor_;
  Starter starter_;
};

}  // namespace crema::bridge
