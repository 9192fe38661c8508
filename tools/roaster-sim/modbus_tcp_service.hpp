// Modbus-TCP over the TCP transport: MBAP framing around the Modbus-TCP responder, one register map and one
// set of written holding registers shared by every connection.
#pragma once

#include "faults.hpp"
#include "holding_writes.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"
#include "tcp_service.hpp"

namespace crema::sim {

class ModbusTcpService : public TcpService {
 public:
  // faults: the server's switches; the exception and NaN ones shape the reply PDU.
  ModbusTcpService(RegisterMap map, const RoastModel& model, const Faults& faults)
      : map_(std::move(map)), model_(model), faults_(faults) {}

  std::string_view protocol_name() const override { return "Modbus-TCP"; }
  std::unique_ptr<TcpSession> open_session() override;
  std::vector<std::string> writes() const override { return writes_.listing(); }
  void clear_writes() override { writes_.clear(); }
  bool has_exceptions() const override { return true; }

 private:
  RegisterMap map_;
  const RoastModel& model_;
  const Faults& faults_;
  HoldingWrites writes_;
};

}  // namespace crema::sim
