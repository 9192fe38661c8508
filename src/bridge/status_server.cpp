/*
 * Serves one HTTP request per accepted socket. start_status_session hands the socket to a shared
 * StatusSession, and run reads one request under a ten-second limit. on_read renders the hub's
 * status for a GET, answers 405 for other methods and 500 if rendering throws. It then writes the
 * response with keep-alive off and shuts the socket. The completion handlers hold a shared_ptr to
 * the session, which keeps it alive until the write finishes.
 */
#include "status_server.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "log.hpp"
#include "status_page.hpp"

namespace crema::bridge {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::chrono::seconds kRequestTime{10};

class StatusSession : public std::enable_shared_from_this<StatusSession> {
 public:
  StatusSession(tcp::socket socket, const Hub& hub, std::string ws_url)
      : stream_(std::move(socket)), hub_(hub), ws_url_(std::move(ws_url)) {}

  void run() {
    stream_.expires_after(kRequestTime);
    // A read error or timeout makes on_read return at once, so the session is dropped without a
    // reply.
    http::async_read(stream_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
  }

 private:
  void on_read(beast::error_code ec) {
    if (ec) return;
    StatusResponse page{405, "text/plain", "GET only\n"};
    try {
      if (request_.method() == http::verb::get)
        page = render_status(std::string(request_.target()), hub_.status(), ws_url_);
    } catch (const std::exception& e) {
      log_line(std::string("status page failed: ") + e.what());
      page = StatusResponse{500, "text/plain", "status page failed\n"};
    }
    response_.result(page.status);
    response_.version(request_.version());
    response_.set(http::field::content_type, page.content_type);
    response_.set(http::field::cache_control, "no-store");
    response_.body() = std::move(page.body);
    // Only one request is read per connection, so the client is told to close.
    response_.keep_alive(false);
    response_.prepare_payload();
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, size_t) {
      beast::error_code ignored;
      // Shutdown errors are ignored; the socket closes when the last shared_ptr to the session
      // goes away.
      self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
  // A reference, so the hub must outlive every session.
  const Hub& hub_;
  std::string ws_url_;
};

}  // namespace

void start_status_session(tcp::socket socket, const Hub& hub, std::string ws_url) {
  std::make_shared<StatusSession>(std::move(socket), hub, std::move(ws_url))->run();
}

}  // namespace crema::bridge
