#include "http_server.hpp"

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <optional>

#include "api_errors.hpp"
#include "request_log.hpp"
#include "rest_response.hpp"

namespace crema::cloud {
namespace {

namespace beast = boost::beast;

std::atomic<uint64_t> next_request_id{1};

// Every X-Forwarded-For line of the request, in order, as one list.
std::string forwarded_for(const Request& request) {
  std::string hops;
  auto [first, last] = request.equal_range("X-Forwarded-For");
  for (auto it = first; it != last; ++it) {
    if (!hops.empty()) hops += ',';
    hops += sv(it->value());
  }
  return hops;
}

// After refusing a request whose body is still arriving, the rest is read and dropped before closing, so the
// client receives the answer instead of a connection reset; bounded in bytes and time.
constexpr size_t kDrainLimit = 64 * 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{5};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<const Handlers> handlers, ServerLimits limits)
      : stream_(std::move(socket)), handlers_(std::move(handlers)), limits_(limits) {}

  void run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->do_read(); });
  }

 private:
  void do_read() {
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(limits_.header_bytes));
    parser_->body_limit(limits_.body_bytes);
    stream_.expires_after(limits_.read_timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse(api_errors::body_too_large());
    if (ec == http::error::header_limit) return refuse(api_errors::headers_too_large());
    if (ec) return do_close();
    started_ = std::chrono::steady_clock::now();
    id_ = next_request_id++;
    request_ = parser_->release();
    beast::error_code peer_ec;
    auto peer = stream_.socket().remote_endpoint(peer_ec);
    request_.set(
        boost::beast::string_view(kPeerHeader.data(), kPeerHeader.size()),
        peer_ec ? std::string() : handlers_->proxies.client_address(peer.address(), forwarded_for(request_)));
    if (boost::beast::websocket::is_upgrade(request_)) {
      if (const UpgradeHandler* upgrade = find_upgrade()) return hand_over(*upgrade);
    }
    // The handler may block on the database: it holds this I/O thread, and the server runs as many I/O
    // threads as there are pooled connections. Handing it to another thread costs two wake-ups per request
    // for nothing.
    std::optional<Reply> reply;
    try {
      reply = handlers_->http(request_);
    } catch (const std::exception& e) {
      reply = failed(e);
    }
    do_write(std::move(*reply));
  }

  // A handler that throws answers 500 and costs one log line, never the process.
  Response failed(const std::exception& e) {
    log_line("[cloud] request #" + std::to_string(id_) + " failed: " + e.what());
    Response response = render_error(api_errors::handler_failed(), request_);
    response.keep_alive(false);
    return response;
  }

  const UpgradeHandler* find_upgrade() const {
    std::string_view target = sv(request_.target());
    std::string_view path = target.substr(0, target.find('?'));
    for (const auto& [prefix, handler] : handlers_->upgrades)
      if (path == prefix) return &handler;
    return nullptr;
  }

  // The upgrade handler runs its own session on this socket; this one ends here unless it refuses.
  void hand_over(const UpgradeHandler& upgrade) {
    stream_.expires_never();
    std::optional<Response> refusal;
    try {
      refusal = upgrade(request_, stream_.socket());
    } catch (const std::exception& e) {
      if (!stream_.socket().is_open()) return;  // taken over before it threw; the socket is gone with it
      refusal = failed(e);
    }
    if (!refusal) {
      log_request(id_, sv(request_.method_string()), sv(request_.target()), 101,
                  std::chrono::steady_clock::now() - started_);
      return;
    }
    refusal->keep_alive(false);
    do_write(std::move(*refusal));
  }

  void refuse(const ApiError& error) {
    started_ = std::chrono::steady_clock::now();
    id_ = next_request_id++;
    request_ = Request{};
    if (parser_->is_header_done()) {
      request_.method(parser_->get().method());
      request_.target(parser_->get().target());
    }
    Response response = render_error(error, request_);
    response.keep_alive(false);
    draining_ = true;
    do_write(std::move(response));
  }

  void do_write(Reply reply) {
    std::visit([this](auto& response) { start_write(std::move(response)); }, reply);
  }

  template <typename Body>
  struct Outgoing {
    explicit Outgoing(http::response<Body> response) : message(std::move(response)) {}
    http::response<Body> message;
    http::response_serializer<Body> serializer{message};
  };

  // The answer goes out a piece at a time, each piece with its own deadline: however large it is, a client
  // that keeps reading receives all of it, and one that stops reading is dropped.
  template <typename Body>
  void start_write(http::response<Body> response) {
    status_ = response.result_int();
    keep_alive_ = response.keep_alive();
    write_some(std::make_shared<Outgoing<Body>>(std::move(response)));
  }

  template <typename Body>
  void write_some(std::shared_ptr<Outgoing<Body>> outgoing) {
    stream_.expires_after(limits_.write_stall_timeout);
    auto& serializer = outgoing->serializer;
    http::async_write_some(
        stream_, serializer,
        [self = shared_from_this(), outgoing = std::move(outgoing)](beast::error_code ec, size_t) mutable {
          if (ec || outgoing->serializer.is_done()) return self->on_write(ec);
          self->write_some(std::move(outgoing));
        });
  }

  void on_write(beast::error_code ec) {
    log_request(id_, sv(request_.method_string()), sv(request_.target()), status_,
                std::chrono::steady_clock::now() - started_);
    if (ec) return do_close();
    if (draining_) return do_drain();
    if (!keep_alive_) return do_close();
    do_read();
  }

  void do_drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainTime);
    drain_buffer_.resize(64 * 1024);
    read_drain();
  }

  void read_drain() {
    stream_.async_read_some(net::buffer(drain_buffer_),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kDrainLimit) return self->do_close();
                              self->read_drain();
                            });
  }

  void do_close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  std::shared_ptr<const Handlers> handlers_;
  ServerLimits limits_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Request request_;
  unsigned status_ = 0;  // of the answer being written
  bool keep_alive_ = false;
  std::chrono::steady_clock::time_point started_;
  uint64_t id_ = 0;
  bool draining_ = false;
  std::vector<char> drain_buffer_;
  size_t drained_ = 0;
};

}  // namespace

HttpServer::HttpServer(net::io_context& io, Handler handler, ServerLimits limits, TrustedProxies proxies)
    : io_(io),
      handlers_(std::make_shared<Handlers>(Handlers{std::move(handler), {}, std::move(proxies)})),
      limits_(limits),
      acceptor_(net::make_strand(io)) {}

void HttpServer::add_upgrade(std::string path, UpgradeHandler handler) {
  handlers_->upgrades.emplace_back(std::move(path), std::move(handler));
}

Result<tcp::endpoint> HttpServer::start(const tcp::endpoint& endpoint) {
  boost::system::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec)
    return Error{"cannot listen on " + endpoint.address().to_string() + ":" +
                 std::to_string(endpoint.port()) + ": " + ec.message()};
  do_accept();
  return acceptor_.local_endpoint();
}

void HttpServer::do_accept() {
  acceptor_.async_accept(net::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
    on_accept(ec, std::move(socket));
  });
}

void HttpServer::on_accept(boost::system::error_code ec, tcp::socket socket) {
  if (ec == net::error::operation_aborted) return;
  if (!ec) {
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(std::move(socket), handlers_, limits_)->run();
  }
  do_accept();
}

}  // namespace crema::cloud
