/*
 * Wraps an already connected TCP descriptor in a Beast WebSocket that runs on its own io_context,
 * driven synchronously against deadlines. open duplicates the descriptor, performs the handshake
 * and then starts a read loop. That loop queues each incoming text message into inbox_ until the
 * first error, which it records in read_error_ and read_failed_. send, receive and close each pump
 * the context only until their own operation finishes or the deadline passes, and all three first
 * check the recorded read failure. Errors become text through network_error_text using an errno
 * value.
 */
#include "kaleido_socket.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>

namespace crema::bridge {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;

constexpr size_t kMessageLimit = 64 * 1024;

// The errno the page recognises for a failure: the system's own, else a closed or broken stream as a reset.
int errno_of(const boost::system::error_code& ec) {
  // Only a non-zero system error keeps its own errno; any other failure, such as the stream being
  // closed, reads as ECONNRESET.
  if (ec.category() == boost::system::system_category() && ec.value() != 0) return ec.value();
  return ECONNRESET;
}

}  // namespace

KaleidoSocket::KaleidoSocket(Endpoint endpoint) : endpoint_(std::move(endpoint)), ws_(io_) {}

// Closes the TCP layer directly, ignoring any error.
KaleidoSocket::~KaleidoSocket() {
  boost::system::error_code ignored;
  ws_.next_layer().close(ignored);
}

std::string KaleidoSocket::failure(const std::string& operation, const boost::system::error_code& ec) const {
  return network_error_text(operation, errno_of(ec), endpoint_);
}

// run_one_until returns 0 both when the deadline has passed and when the context has run out of
// work, so only a passed deadline ends the wait. The function then returns done, so a handler that
// finished in that last run still counts.
bool KaleidoSocket::run_until(const bool& done, Clock::time_point deadline) {
  while (!done) {
    if (io_.stopped()) io_.restart();
    if (io_.run_one_until(deadline) == 0 && Clock::now() >= deadline) return done;
  }
  return true;
}

Result<std::unique_ptr<KaleidoSocket>> KaleidoSocket::open(const Endpoint& endpoint, std::string_view path,
                                                           const LinkSettings& settings) {
  ConnectResult connected = settings.connector(endpoint, settings.connect_timeout);
  // A failed connector call carries its errno in connected.error.
  if (!connected.fd) return Error{network_error_text("connect", connected.error, endpoint)};
  std::unique_ptr<KaleidoSocket> socket(new KaleidoSocket(endpoint));
  boost::system::error_code ec;
  // An address containing ':' is treated as IPv6.
  const tcp protocol = endpoint.ip.find(':') != std::string::npos ? tcp::v6() : tcp::v4();
  // The TCP socket takes ownership of the duplicate. If assign fails, the duplicate is closed by
  // hand because nothing owns it yet.
  const int fd = fcntl(connected.fd.get(), F_DUPFD_CLOEXEC, 0);  // the socket object owns its copy
  if (fd < 0) return Error{network_error_text("connect", errno, endpoint)};
  socket->ws_.next_layer().assign(protocol, fd, ec);
  if (ec) {
    ::close(fd);
    return Error{socket->failure("connect", ec)};
  }
  // A message over 64 KiB ends the read loop with an error, which then fails all later sends and
  // receives.
  socket->ws_.read_message_max(kMessageLimit);
  socket->ws_.text(true);

  bool done = false;
  socket->ws_.async_handshake(to_string(endpoint), std::string(path), [&](beast::error_code e) {
    ec = e;
    done = true;
  });
  // On timeout, closing the TCP socket makes the pending handshake complete with an error. Pumping
  // again lets that handler, which holds references to locals here, run before they go out of
  // scope.
  if (!socket->run_until(done, Clock::now() + settings.io_timeout)) {
    socket->ws_.next_layer().close(ec);
    socket->run_until(done, Clock::now() + settings.io_timeout);
    return Error{network_error_text("connect", ETIMEDOUT, endpoint)};
  }
  if (ec) return Error{socket->failure("connect", ec)};
  // The read loop starts only after a successful handshake; before that, reads could not share the
  // stream with the handshake.
  socket->start_read();
  return socket;
}

void KaleidoSocket::start_read() {
  // On success, the message is queued, the buffer emptied and the next read started. On error, the
  // loop stops for good and only the failure is recorded.
  ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
    if (ec) {
      read_error_ = ec;
      read_failed_ = true;
      return;
    }
    inbox_.push_back(beast::buffers_to_string(buffer_.data()));
    buffer_.consume(buffer_.size());
    start_read();
  });
}

Result<Unit> KaleidoSocket::send(const std::string& text, Clock::time_point deadline) {
  // Once reads have failed, a send reports that same error without touching the stream.
  if (read_failed_) return Error{failure("write", read_error_)};
  bool done = false;
  boost::system::error_code ec;
  ws_.async_write(boost::asio::buffer(text), [&](beast::error_code e, size_t) {
    ec = e;
    done = true;
  });
  if (!run_until(done, deadline)) {
    // A write that cannot finish leaves the stream unusable: end it, and let the write see that.
    ws_.next_layer().close(ec);
    run_until(done, Clock::now() + std::chrono::seconds(1));
    return Error{network_error_text("write", ETIMEDOUT, endpoint_)};
  }
  if (ec) return Error{failure("write", ec)};
  return Unit{};
}

Result<std::optional<std::string>> KaleidoSocket::receive(Clock::time_point deadline) {
  // Messages already queued are returned even after a failure, so replies read before the
  // connection broke still reach the caller. A timeout with nothing queued returns an empty
  // optional, not an error.
  while (inbox_.empty() && !read_failed_ && Clock::now() < deadline) {
    if (io_.stopped()) io_.restart();
    io_.run_one_until(deadline);
  }
  if (!inbox_.empty()) {
    std::string message = std::move(inbox_.front());
    inbox_.pop_front();
    return std::optional<std::string>(std::move(message));
  }
  if (read_failed_) return Error{failure("read", read_error_)};
  return std::optional<std::string>();
}

void KaleidoSocket::close(Clock::time_point deadline) {
  // With the read loop already failed, the closing handshake is skipped and the TCP socket is left
  // for the destructor to close.
  if (read_failed_) return;
  bool done = false;
  ws_.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
  run_until(done, deadline);
  boost::system::error_code ignored;
  // Closing the TCP layer ends a close handshake that is still pending. The short final pump lets
  // its handler, which refers to the local flag, run before the function returns.
  ws_.next_layer().close(ignored);
  run_until(done, Clock::now() + std::chrono::milliseconds(100));
}

}  // namespace crema::bridge
