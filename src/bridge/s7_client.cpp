/*
 * Carries S7 requests over one blocking TCP socket. connect opens the socket through the supplied
 * connector and sets its I/O time limit. It then runs the COTP connect and the setup-communication
 * exchange before handing back a client. After that, read and write each build one request with
 * the codec, send all of it and receive exactly one TPKT-framed reply. Replies are not matched to
 * requests by reference, so each exchange must finish before the next one starts.
 */
#include "s7_client.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace crema::bridge {
namespace {

// PDU size asked for during setup communication; parse_setup_response must succeed, but the size
// it returns is not used here.
constexpr uint16_t kRequestedPduSize = 480;

}  // namespace

Result<S7Client> S7Client::connect(const Endpoint& endpoint, int rack, int slot, const Connector& connector,
                                   std::chrono::milliseconds connect_timeout,
                                   std::chrono::milliseconds io_timeout) {
  ConnectResult connected = connector(endpoint, connect_timeout);
  if (!connected.fd) return Error{network_error_text("connect", connected.error, endpoint)};
  // The limit applies to every later send and recv, which is how a silent PLC surfaces as EAGAIN,
  // reported as ETIMEDOUT.
  set_io_timeout(connected.fd.get(), io_timeout);
  S7Client client(endpoint, std::move(connected.fd));

  // The connect request carries no PDU reference; numbering starts with the setup job at 1.
  auto confirm = client.exchange(s7::connect_request(rack, slot));
  if (!confirm) return confirm.error();
  if (auto ok = s7::parse_connect_confirm(confirm.value()); !ok) return ok.error();
  auto setup = client.exchange(s7::setup_request(client.next_ref_++, kRequestedPduSize));
  if (!setup) return setup.error();
  if (auto granted = s7::parse_setup_response(setup.value()); !granted) return granted.error();
  return client;
}

Result<s7::Bytes> S7Client::read(int db, int start, int length) {
  auto reply = exchange(s7::read_request(next_ref_++, db, start, length));
  if (!reply) return reply.error();
  // The reply must carry exactly length bytes or parsing fails.
  return s7::parse_read_response(reply.value(), static_cast<size_t>(length));
}

Result<Unit> S7Client::write(int db, int start, std::span<const uint8_t> data) {
  auto reply = exchange(s7::write_request(next_ref_++, db, start, data));
  if (!reply) return reply.error();
  return s7::parse_write_response(reply.value());
}

Result<s7::Bytes> S7Client::exchange(const s7::Bytes& request) {
  if (auto sent = send_all(request); !sent) return sent.error();
  // Reads the 4-byte TPKT header first to learn the total length, then the rest; a header giving
  // 258 resizes frame to 258 and reads 254 more bytes. tpkt_length rejects anything under 7, so
  // the remainder is never negative.
  s7::Bytes frame(s7::kTpktHeader);
  if (auto got = receive(frame.data(), frame.size()); !got) return got.error();
  auto length = s7::tpkt_length(frame);
  if (!length) return length.error();
  frame.resize(length.value());
  if (auto got = receive(frame.data() + s7::kTpktHeader, frame.size() - s7::kTpktHeader); !got)
    return got.error();
  return frame;
}

Result<Unit> S7Client::send_all(const s7::Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a send timeout shows as EAGAIN and is
    // reported as ETIMEDOUT.
    if (n < 0) return Error{network_error_text("write", errno == EAGAIN ? ETIMEDOUT : errno, endpoint_)};
    done += static_cast<size_t>(n);
  }
  return Unit{};
}

Result<Unit> S7Client::receive(uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    // Loops until size bytes arrive, since recv may return fewer than asked.
    const ssize_t n = ::recv(fd_.get(), out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno;
      return Error{network_error_text("read", error, endpoint_)};
    }
    // The PLC closing its end mid-exchange is a reset as far as the page is concerned.
    if (n == 0) return Error{network_error_text("read", ECONNRESET, endpoint_)};
    done += static_cast<size_t>(n);
  }
  return Unit{};
}

}  // namespace crema::bridge
