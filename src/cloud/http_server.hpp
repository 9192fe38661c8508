// The HTTP/1.1 listener: one Session per connection, keep-alive, a timeout before every read and before every
// piece of an answer written, limits on header and body size; it tells handlers the client's address
// (kPeerHeader). Handlers run on the I/O thread that read the request and may block it (on the database), so
// the io_context is run by as many threads as requests may wait at once.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>  // before Boost: std::exchange with C++20
#include <vector>

#include "http_types.hpp"
#include "result.hpp"
#include "trusted_proxies.hpp"

namespace crema::cloud {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct ServerLimits {
  size_t header_bytes = 16 * 1024;
  size_t body_bytes = 10 * 1024 * 1024;
  std::chrono::seconds read_timeout{30};
  // The longest an answer may wait for the client to take any of it; the whole answer has no deadline.
  std::chrono::seconds write_stall_timeout{30};
};

using Handler = std::function<Reply(const Request&)>;

// Takes over a WebSocket upgrade: answers a refusal, or moves the socket out and answers nullopt.
using UpgradeHandler = std::function<std::optional<Response>(const Request&, tcp::socket&)>;

struct Handlers {
  Handler http;
  std::vector<std::pair<std::string, UpgradeHandler>> upgrades;  // exact path → handler
  TrustedProxies proxies;  // peers whose X-Forwarded-For names the client
};

class HttpServer {
 public:
  HttpServer(net::io_context& io, Handler handler, ServerLimits limits, TrustedProxies proxies = {});

  // Upgrade requests for `path` go to `handler` instead of the HTTP handler; call before start().
  void add_upgrade(std::string path, UpgradeHandler handler);

  // Binds and starts accepting; answers the bound endpoint (port 0 picks a free one).
  Result<tcp::endpoint> start(const tcp::endpoint& endpoint);

 private:
  void do_accept();
  void on_accept(boost::system::error_code ec, tcp::socket socket);

  net::io_context& io_;
  std::shared_ptr<Handlers> handlers_;
  ServerLimits limits_;
  tcp::acceptor acceptor_;
};

}  // namespace crema::cloud
