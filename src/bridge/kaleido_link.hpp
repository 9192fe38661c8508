// A Kaleido roaster over its WebSocket: the session start (PI until the roaster answers, the unit °C, the
// start guard SC AR), one RD A0 per read, controls as HP/FC/RC acknowledged by the roaster's echo, and CL AR
// on the way out. Every reply, awaited or not, updates what the link knows of the roaster.
#pragma once

#include <map>
#include <memory>

#include "kaleido_message.hpp"
#include "kaleido_socket.hpp"
#include "roaster_link.hpp"

namespace crema::bridge {

// The path every Kaleido serves its socket on.
inline constexpr char kKaleidoPath[] = "/ws";

class KaleidoLink : public RoasterLink {
 public:
  using Clock = KaleidoSocket::Clock;

  static Result<std::unique_ptr<KaleidoLink>> open(const Endpoint& endpoint, const LinkSettings& settings);
  ~KaleidoLink() override;

  // BT, ET, heater (burner), fan (airPressure) and drum (drumSpeed), as the roaster reports them in °C and %.
  Result<Values> read() override;
  // gas → HP, airflow → FC, drumSpeed → RC, as a whole percentage 0–100; verified when the echo matches.
  WriteOutcome write(Control control, double value) override;

 private:
  using Accept = bool (*)(const kaleido::Reply&, std::string_view tag);

  KaleidoLink(Endpoint endpoint, LinkSettings settings, std::unique_ptr<KaleidoSocket> socket);
  Result<Unit> start_session();
  // Sends the request, then waits for a reply `accept` takes (with `tag`) until the deadline.
  Result<std::optional<kaleido::Reply>> exchange(std::string_view tag, std::string_view value, Accept accept,
                                                 Clock::time_point deadline);
  std::optional<double> known(const std::string& tag) const;

  Endpoint endpoint_;
  LinkSettings settings_;
  std::unique_ptr<KaleidoSocket> socket_;
  std::map<std::string, std::string> known_;
};

}  // namespace crema::bridge
