/*
 * Accepts TCP connections on a blocking acceptor and serves each on its own detached thread, which
 * reads HTTP requests, writes the peer address into kPeerHeader, calls the handler, writes and
 * logs the reply. start() must bind before run() accepts. The threads share open_sockets_ under
 * mutex_: run() registers each socket before its thread starts, and serve() removes it at the end.
 * stop() sets stopping_ and shuts the acceptor so accept returns; run() then shuts every
 * registered socket and waits on all_closed_ until the set is empty.
 */
#include "dev_listener.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/beast/core.hpp>
#include <thread>

#include "client_address.hpp"
#include "request_log.hpp"

namespace crema::cloud {
namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

// Once 128 connections are open, a newly accepted socket is closed at once without being served.
constexpr size_t kMaxConnections = 128;
// A larger body makes http::read fail, which ends the connection without a reply.
constexpr size_t kMaxBodyBytes = 1024 * 1024;

// SO_RCVTIMEO makes a blocking read fail after the idle time, so a silent client ends its thread
// instead of holding it forever.
void set_idle_timeout(tcp::socket& socket, int seconds) {
  timeval timeout{seconds, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

}  // namespace

// Each step runs only if the previous ones succeeded. The local endpoint is returned so that port
// 0 reveals the port the system chose.
Result<tcp::endpoint> DevListener::start(const tcp::endpoint& endpoint) {
  boost::system::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) return Error{"cannot listen on " + endpoint.address().to_string() + ": " + ec.message()};
  return acceptor_.local_endpoint();
}

void DevListener::run() {
  while (!stopping_) {
    boost::system::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    // An accept error, including the one caused by stop() shutting the acceptor, loops back to
    // test stopping_.
    if (ec) continue;
    std::lock_guard lock(mutex_);
    if (stopping_ || open_sockets_.size() >= kMaxConnections) continue;  // dropped: the socket closes here
    // Registered under the lock before the thread starts, so the shutdown loop below cannot miss a
    // connection that is still being served.
    open_sockets_.insert(socket.native_handle());
    std::thread([this, s = std::move(socket)]() mutable { serve(std::move(s)); }).detach();
  }
  std::unique_lock lock(mutex_);
  // Shutting each socket makes its thread's blocked read fail, so every serve() loop ends and
  // erases its entry.
  for (int fd : open_sockets_) ::shutdown(fd, SHUT_RDWR);
  all_closed_.wait(lock, [this] { return open_sockets_.empty(); });
}

void DevListener::stop() {
  stopping_ = true;
  ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
}

void DevListener::serve(tcp::socket socket) {
  set_idle_timeout(socket, 30);
  boost::system::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  std::string peer = socket.remote_endpoint(ec).address().to_string();
  // The buffer lives across requests because bytes read past one message belong to the next
  // pipelined request.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser handles a single message, so each request gets a fresh one with the body limit
    // applied again.
    http::request_parser<http::string_body> parser;
    parser.body_limit(kMaxBodyBytes);
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    Request request = parser.release();
    // set() replaces any header of this name the client sent, so handlers see only the real peer.
    request.set(boost::beast::string_view(kPeerHeader.data(), kPeerHeader.size()), peer);
    auto started = std::chrono::steady_clock::now();
    Response response = handler_(request);
    http::write(socket, response, ec);
    log_request(0, sv(request.method_string()), sv(request.target()), response.result_int(),
                std::chrono::steady_clock::now() - started);
    if (ec || !response.keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_both, ec);
  std::lock_guard lock(mutex_);
  // Erased before close: once closed, the same descriptor number could be reused by a new accept
  // and registered, and erasing afterwards would drop that new entry.
  open_sockets_.erase(socket.native_handle());
  socket.close(ec);
  // Wakes run(), which is waiting for open_sockets_ to become empty.
  all_closed_.notify_all();
}

}  // namespace crema::cloud
