#include "kaleido_service.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>  // Beast's in-memory stream pair
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket.hpp>
#include <utility>  // before Boost with C++20

namespace crema::sim {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;

constexpr uint32_t kMaxHeadBytes = 8192;
constexpr size_t kMaxMessageBytes = 64 * 1024;

// The WebSocket runs over an in-memory stream rather than the socket: the TCP server owns the socket and
// reshapes reply bytes for the faults, so the session only turns bytes in into bytes out. Each feed runs the
// session's private I/O context until nothing more can happen without new bytes.
class KaleidoSession : public TcpSession {
 public:
  KaleidoSession(const std::string& path, KaleidoRoaster& roaster, const RoastModel& model,
                 const Faults& faults)
      : path_(path), roaster_(roaster), model_(model), faults_(faults), ws_(io_), wire_(io_) {
    ws_.next_layer().connect(wire_);
    ws_.read_message_max(kMaxMessageBytes);
    ws_.text(true);
    head_.header_limit(kMaxHeadBytes);
  }

  SessionOutput feed(std::span<const uint8_t> bytes) override {
    SessionOutput out;
    out_ = &out;
    std::string_view input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (upgraded_) {
      deliver(input);
    } else {
      pending_head_.append(input);
      read_head();
    }
    io_.restart();
    io_.poll();
    out_ = nullptr;
    return out;
  }

 private:
  // The upgrade request is parsed here rather than read off the stream, so the path is checked before the
  // handshake is answered and bytes after the request are kept for the WebSocket.
  void read_head() {
    error_code ec;
    const size_t used = head_.put(boost::asio::buffer(pending_head_), ec);
    pending_head_.erase(0, used);
    if (ec == http::error::need_more) return;
    if (ec) return refuse(ec.message());
    const http::request<http::empty_body>& request = head_.get();
    if (!websocket::is_upgrade(request)) return refuse("not a WebSocket upgrade");
    if (request.target() != path_) return refuse("no socket at " + std::string(request.target()));
    upgraded_ = true;
    ws_.async_accept(request, [this](error_code e) { on_accept(e); });
    deliver(std::exchange(pending_head_, {}));
  }

  void on_accept(error_code ec) {
    // The handshake is housekeeping: the request faults leave it alone.
    take_written(false);
    if (ec) return refuse(ec.message());
    out_->log.push_back("WebSocket open on " + path_);
    read_message();
  }

  void read_message() {
    ws_.async_read(message_, [this](error_code ec, size_t) { on_message(ec); });
  }

  void on_message(error_code ec) {
    take_written(false);  // pongs, and the answer to a close
    if (ec == websocket::error::closed) return;
    if (ec) {
      out_->log.push_back(ec.message());
      out_->close = true;
      return;
    }
    const std::string request = beast::buffers_to_string(message_.data());
    message_.clear();
    std::optional<std::string> reply = roaster_.answer(request, model_.temperatures(), faults_.nan);
    out_->log.push_back("request " + request.substr(0, request.find('\n')) +
                        (reply ? " → " + *reply : " ignored"));
    if (!reply) return read_message();
    reply_ = std::move(*reply);
    ws_.async_write(boost::asio::buffer(reply_), [this](error_code e, size_t) { on_reply_sent(e); });
  }

  void on_reply_sent(error_code ec) {
    take_written(true);
    if (ec) {
      out_->log.push_back(ec.message());
      out_->close = true;
      return;
    }
    read_message();
  }

  // The connection just closes: whatever answer went with it would not be sent.
  void refuse(const std::string& why) {
    out_->log.push_back("refused: " + why);
    out_->close = true;
  }

  void deliver(std::string_view bytes) {
    error_code ignored;
    if (!bytes.empty()) wire_.write_some(boost::asio::buffer(bytes.data(), bytes.size()), ignored);
  }

  void take_written(bool answers_request) {
    const beast::string_view written = wire_.str();
    if (written.empty()) return;
    out_->replies.push_back({std::vector<uint8_t>(written.begin(), written.end()), answers_request});
    wire_.clear();
  }

  const std::string& path_;
  KaleidoRoaster& roaster_;
  const RoastModel& model_;
  const Faults& faults_;
  // Before the streams, so it outlives them: their pending operations live in it.
  boost::asio::io_context io_;
  websocket::stream<beast::test::stream> ws_;
  // The TCP server's end: client bytes are written into it, and what the WebSocket wrote waits in it.
  beast::test::stream wire_;
  http::request_parser<http::empty_body> head_;
  std::string pending_head_;
  beast::flat_buffer message_;
  std::string reply_;
  SessionOutput* out_ = nullptr;  // the feed being answered
  bool upgraded_ = false;
};

}  // namespace

std::unique_ptr<TcpSession> KaleidoService::open_session() {
  return std::make_unique<KaleidoSession>(path_, roaster_, model_, faults_);
}

}  // namespace crema::sim
