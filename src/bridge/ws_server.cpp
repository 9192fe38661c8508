/*
 * Runs one WebSocket session per accepted connection. It reads the HTTP upgrade request under a
 * ten-second deadline, answers non-upgrade requests with 426 and disallowed origins with 403, and
 * otherwise accepts the upgrade, joins the hub and keeps reading frames. Text frames go to the
 * hub. Outgoing text from the hub passes through a write queue that keeps one write in flight and
 * closes a page that passes its limits. Every pending handler holds a shared_ptr to the session,
 * so the session lives until its last operation completes.
 */
#include "ws_server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include "log.hpp"
#include "write_queue.hpp"

namespace crema::bridge {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

constexpr std::chrono::seconds kHandshakeTime{10};
// A frame larger than 64 KiB fails the read, which ends the session.
constexpr size_t kMessageLimit = 64 * 1024;
// A page that stops reading falls this far behind before it is dropped.
constexpr WriteQueue<std::string>::Limits kQueueLimits{4 * 1024 * 1024, 256};

class WsSession : public Peer, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket socket, Hub& hub, const OriginPolicy& policy)
      : ws_(std::move(socket)), hub_(hub), policy_(policy) {}

  void run() {
    // Dispatching onto the stream's executor makes the first read start there, even when
    // start_ws_session is called from elsewhere.
    boost::asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->do_read_request(); });
  }

  void send(std::string text) override {
    if (closing_) return;
    // The size is taken before the move, which leaves text empty.
    size_t bytes = text.size();
    switch (queue_.push(std::move(text), bytes)) {
      // start_write means no write was running, so this message begins one; later queued messages
      // are sent from on_write.
      case WriteQueue<std::string>::Push::start_write:
        return do_write();
      case WriteQueue<std::string>::Push::queued:
        return;
      case WriteQueue<std::string>::Push::overflow:
        log_line("dropped a page that stopped reading");
        return do_close();
    }
  }

 private:
  void do_read_request() {
    // The deadline covers only reading the request, so a client that never finishes sending it is
    // cut off after 10 seconds.
    beast::get_lowest_layer(ws_).expires_after(kHandshakeTime);
    http::async_read(beast::get_lowest_layer(ws_), buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->on_request(ec); });
  }

  void on_request(beast::error_code ec) {
    // A failed or timed-out request read simply drops the session, and no response is sent.
    if (ec) return;
    if (!websocket::is_upgrade(request_)) return refuse(http::status::upgrade_required, "WebSocket only\n");
    std::optional<std::string> origin;
    // A missing Origin reaches the policy as an empty optional. If refused, it is logged as an
    // empty origin.
    if (auto it = request_.find(http::field::origin); it != request_.end()) origin = std::string(it->value());
    if (!policy_.allows(origin)) {
      log_line("refused a page from origin " + origin.value_or(""));
      return refuse(http::status::forbidden, "origin not allowed\n");
    }
    // The stream's own deadline is cleared because the WebSocket timeout settings on the next line
    // take over once the upgrade is accepted.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMessageLimit);
    // The request already read is passed in, so the handshake does not read it again.
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
  }

  void refuse(http::status status, const char* text) {
    // Held by a shared_ptr captured in the completion, so the response lives until the write
    // finishes.
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, "text/plain");
    response->body() = text;
    response->keep_alive(false);
    response->prepare_payload();
    http::async_write(beast::get_lowest_layer(ws_), *response,
                      [self = shared_from_this(), response](beast::error_code, size_t) {
                        beast::error_code ignored;
                        // The socket is shut down whatever the write's outcome. A refused session
                        // never joined the hub, so there is nothing to leave.
                        beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both,
                                                                             ignored);
                      });
  }

  void on_accept(beast::error_code ec) {
    if (ec) return;
    // Set before joining, so finish will later call leave.
    joined_ = true;
    hub_.join(shared_from_this());
    do_read();
  }

  void do_read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec) return finish();
    const std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    try {
      // Binary frames are read and dropped; only text reaches the hub.
      if (ws_.got_text()) hub_.on_text(shared_from_this(), text);
    } catch (const std::exception& e) {
      // An exception from the hub is logged, and reading goes on.
      log_line(std::string("a page message failed: ") + e.what());
    }
    // Stops reading once a send during on_text has closed the session.
    if (!closing_) do_read();
  }

  void do_write() {
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, size_t) { self->on_write(ec); });
  }

  void on_write(beast::error_code ec) {
    // Popped before the error check, so the finished frame leaves the queue even when the write
    // failed. The result says whether more are waiting.
    bool more = queue_.written();
    if (ec) return finish();
    if (more && !closing_) do_write();
  }

  // A page that stopped reading would never take a close frame either: the socket is shut. The frame being
  // written stays queued until its write completes (with an error).
  void do_close() {
    // finish runs first, so closing_ turns away further sends and the hub drops this peer before
    // the queue is emptied.
    finish();
    queue_.clear();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void finish() {
    closing_ = true;
    // Safe to call twice: joined_ is cleared, so a second call, such as from the read that fails
    // after do_close, does not leave twice.
    if (joined_) hub_.leave(this);
    joined_ = false;
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  WriteQueue<std::string> queue_{kQueueLimits};
  Hub& hub_;
  const OriginPolicy& policy_;
  bool joined_ = false;
  bool closing_ = false;
};

}  // namespace

void start_ws_session(tcp::socket socket, Hub& hub, const OriginPolicy& policy) {
  std::make_shared<WsSession>(std::move(socket), hub, policy)->run();
}

}  // namespace crema::bridge
