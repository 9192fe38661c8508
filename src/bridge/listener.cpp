/*
 * Opens a listening TCP acceptor, then keeps exactly one accept pending at a time and hands each
 * accepted socket to the starter. Each pending accept's handler holds a shared pointer to the
 * listener, so the listener stays alive while an accept is outstanding.
 */
#include "listener.hpp"

#include "log.hpp"

namespace crema::bridge {

Result<std::shared_ptr<Listener>> Listener::open(boost::asio::io_context& io, const tcp::endpoint& endpoint,
                                                 Starter starter) {
  std::shared_ptr<Listener> listener(new Listener(io, std::move(starter)));
  boost::system::error_code ec;
  auto& acceptor = listener->acceptor_;
  // Each step runs only when the one before it left no error, so the error returned is the first
  // failure, written as address:port followed by the reason.
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec)
    return Error{endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) + ": " +
                 ec.message()};
  return listener;
}

void Listener::do_accept() {
  acceptor_.async_accept(io_, [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
    // operation_aborted means the acceptor was closed or cancelled; returning without re-arming
    // ends the accept loop.
    if (ec == boost::asio::error::operation_aborted) return;
    if (ec) {
      log_line("accept failed: " + ec.message());
    } else {
      self->starter_(std::move(socket));
    }
    // The loop re-arms after any other accept error too, so one failed accept does not stop the
    // listener.
    self->do_accept();
  });
}

}  // namespace crema::bridge
