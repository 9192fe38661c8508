// A Kaleido roaster over the TCP transport: the WebSocket upgrade on its path, then one reply frame per
// request frame from the shared KaleidoRoaster.
#pragma once

#include <string>

#include "faults.hpp"
#include "kaleido_roaster.hpp"
#include "roast_model.hpp"
#include "tcp_service.hpp"

namespace crema::sim {

inline constexpr char kKaleidoDefaultPath[] = "/ws";

class KaleidoService : public TcpService {
 public:
  KaleidoService(std::string path, const RoastModel& model, const Faults& faults)
      : path_(std::move(path)), model_(model), faults_(faults) {}

  std::string_view protocol_name() const override { return "Kaleido"; }
  std::unique_ptr<TcpSession> open_session() override;
  std::vector<std::string> writes() const override { return roaster_.writes(); }
  void clear_writes() override { roaster_.clear_writes(); }
  bool has_exceptions() const override { return false; }

 private:
  std::string path_;
  const RoastModel& model_;
  const Faults& faults_;
  KaleidoRoaster roaster_;
};

}  // namespace crema::sim
