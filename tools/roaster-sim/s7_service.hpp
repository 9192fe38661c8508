// A Siemens S7 PLC over the TCP transport: ISO-on-TCP connection set-up, S7 communication set-up with a
// negotiated PDU size, and reads and writes of data-block items, all connections sharing one memory.
#pragma once

#include "faults.hpp"
#include "roast_model.hpp"
#include "s7_memory.hpp"
#include "tcp_service.hpp"

namespace crema::sim {

// What this PLC offers in the communication set-up; a client asking for less gets less.
inline constexpr uint16_t kS7MaxPduLength = 960;
inline constexpr uint16_t kS7MaxAmq = 3;
// The PDU size before a client has negotiated one.
inline constexpr uint16_t kS7DefaultPduLength = 240;

class S7Service : public TcpService {
 public:
  // faults: the server's switches; the NaN one shapes what BT and ET read.
  S7Service(S7Layout layout, const RoastModel& model, const Faults& faults)
      : memory_(std::move(layout)), model_(model), faults_(faults) {}

  std::string_view protocol_name() const override { return "S7"; }
  std::unique_ptr<TcpSession> open_session() override;
  std::vector<std::string> writes() const override { return memory_.listing(); }
  void clear_writes() override { memory_.clear_writes(); }
  bool has_exceptions() const override { return false; }

 private:
  S7Memory memory_;
  const RoastModel& model_;
  const Faults& faults_;
};

}  // namespace crema::sim
