// The serial-line transport: one event loop over the pty master, the operator's stdin and the stop signals.
// It cuts requests from the pty (RTU or ASCII framing), answers them through the responder and paces the
// reply bytes at the line's speed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_options.hpp"
#include "faults.hpp"
#include "pty_link.hpp"
#include "pty_pair.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"
#include "rtu_frame.hpp"
#include "unique_fd.hpp"

namespace crema::sim {

class RtuServer {
 public:
  // signal_fd: a signalfd for the signals that stop the server. options.framing absent means RTU.
  RtuServer(const RtuOptions& options, RegisterMap map, RoastModel& model, UniqueFd signal_fd);

  // Runs until quit, end of stdin or a stop signal; returns the process exit code.
  int run();

 private:
  struct Outgoing {
    Transmission reply;
    std::vector<WireClock::time_point> due;
    size_t next = 0;
  };
  enum class Flow { go_on, stop };

  bool plug();
  void unplug();
  Flow wait_and_dispatch();
  void read_pty(WireClock::time_point now);
  void answer(const Request& request);
  void send_due(WireClock::time_point now);
  Flow read_stdin();
  Flow run_line(std::string_view line);
  std::optional<WireClock::time_point> next_deadline() const;

  RtuOptions options_;
  RegisterMap map_;
  RoastModel& model_;
  UniqueFd signal_fd_;
  Faults faults_;
  std::optional<PtyPair> pty_;
  std::unique_ptr<PtyLink> link_;
  Framing framing_;
  std::unique_ptr<FrameReceiver> receiver_;
  std::optional<Outgoing> outgoing_;
  std::string stdin_buffer_;
};

}  // namespace crema::sim
