/*
 * Runs the fake device on its own thread. serve() polls the pty master and a stop pipe, gathers
 * incoming bytes, and hands each complete 8-byte request to answer(), which replies with one
 * register or stays silent. The destructor stops the thread by closing the pipe's write end and
 * joins it before the members are destroyed.
 */
#include "modbus_pty_peer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "modbus_crc.hpp"

namespace crema::serial::testing {
namespace {

constexpr size_t kRequestSize = 8;

}  // namespace

ModbusPtyPeer::ModbusPtyPeer(PeerOptions options) : options_(options) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  stop_read_.reset(fds[0]);
  stop_write_.reset(fds[1]);
  thread_ = std::thread([this] { serve(); });
}

ModbusPtyPeer::~ModbusPtyPeer() {
  // Closing the write end makes poll report an event on the read end, so serve() returns and
  // join() can finish.
  stop_write_.reset();  // the reading end sees end of file
  thread_.join();
}

void ModbusPtyPeer::serve() {
  std::vector<uint8_t> pending;
  for (;;) {
    pollfd fds[2] = {{pty_.master(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
    // A failed poll is simply retried.
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    uint8_t buffer[256];
    ssize_t got = ::read(pty_.master(), buffer, sizeof buffer);
    if (got <= 0) continue;
    pending.insert(pending.end(), buffer, buffer + got);
    // Bytes are taken in 8-byte frames in arrival order, so a request split across reads is joined
    // before it is answered.
    while (pending.size() >= kRequestSize) {
      answer(pending.data());
      pending.erase(pending.begin(), pending.begin() + kRequestSize);
    }
  }
}

void ModbusPtyPeer::answer(const uint8_t* request) {
  // Counted before any check, so requests with a wrong id, function, CRC or parity are seen but
  // unanswered.
  ++requests_seen_;
  const std::vector<uint8_t> frame(request, request + kRequestSize);
  bool readable = frame[0] == options_.slave_id && (frame[1] == 3 || frame[1] == 4) && modbus_crc_ok(frame);
  bool line_ok = !options_.needs_odd_parity || (pty_.line().c_cflag & PARODD) != 0;
  if (!readable || !line_ok) return;
  // The count field is not used; the reply holds one register. For example, address 0x0002 gives
  // 1002, sent as 0x03 0xEA.
  const unsigned value = 1000u + ((frame[2] << 8) | frame[3]);
  std::vector<uint8_t> reply{frame[0], frame[1], 2, static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value)};
  append_modbus_crc(reply);
  (void)!::write(pty_.master(), reply.data(), reply.size());
}

}  // namespace crema::serial::testing
