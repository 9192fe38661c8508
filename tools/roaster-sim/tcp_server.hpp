// The TCP transport: one event loop over the listening socket, the client connections, the operator's stdin
// and the stop signals. Sessions of the served protocol turn requests into replies; this loop applies the
// faults (silence, drop, delay, split, refuse, stall, reset) and paces the replies out.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faults.hpp"
#include "roast_model.hpp"
#include "rtu_frame.hpp"
#include "tcp_service.hpp"
#include "unique_fd.hpp"

namespace crema::sim {

struct TcpEndpoint {
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6
  uint16_t port = 0;                  // 0: a free port
};

class TcpServer {
 public:
  // faults: the operator's switches, shared with the service. signal_fd: a signalfd for the signals that stop
  // the server.
  TcpServer(TcpEndpoint endpoint, TcpService& service, RoastModel& model, Faults& faults, UniqueFd signal_fd,
            bool verbose);

  // Listens, prints "LISTEN <addr>:<port>" and runs until quit, end of stdin or a stop signal; returns the
  // process exit code.
  int run();

 private:
  struct Piece {
    std::vector<uint8_t> bytes;
    WireClock::time_point due;
  };
  struct Connection {
    UniqueFd fd;
    std::unique_ptr<TcpSession> session;
    std::deque<Piece> outgoing;
    std::string peer;
  };
  enum class Flow { go_on, stop };

  bool listen();
  Flow wait_and_dispatch();
  void accept_clients();
  // False when the connection is to be closed.
  bool read_from(Connection& c);
  bool send_due(Connection& c, WireClock::time_point now);
  void queue(Connection& c, SessionReply reply);
  void reset_all();
  std::optional<WireClock::time_point> next_deadline() const;
  Flow read_stdin();
  Flow run_line(std::string_view line);

  TcpEndpoint endpoint_;
  TcpService& service_;
  RoastModel& model_;
  Faults& faults_;
  UniqueFd signal_fd_;
  bool verbose_;
  bool stalled_ = false;
  UniqueFd listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::string stdin_buffer_;
};

}  // namespace crema::sim
