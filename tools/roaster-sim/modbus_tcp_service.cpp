/*
 * Gives each TCP connection a ModbusTcpSession. The session feeds incoming bytes to an
 * MbapReceiver and answers each complete frame with answer_modbus_tcp. It wraps every reply in an
 * MBAP frame that carries the request's transaction id. The map, holding writes, model and faults
 * are references to the service's members, so every session shares written registers and sees
 * fault changes, and the service must outlive its sessions.
 */
#include "modbus_tcp_service.hpp"

#include "mbap_frame.hpp"
#include "modbus_tcp_responder.hpp"

namespace crema::sim {
namespace {

class ModbusTcpSession : public TcpSession {
 public:
  ModbusTcpSession(const RegisterMap& map, HoldingWrites& writes, const RoastModel& model,
                   const Faults& faults)
      : map_(map), writes_(writes), model_(model), faults_(faults) {}

  SessionOutput feed(std::span<const uint8_t> bytes) override {
    SessionOutput out;
    auto frames = receiver_.feed(bytes);
    // A framing error is logged and asks for the connection to be closed, with no replies in that
    // output.
    if (!frames) {
      out.log.push_back(frames.error().message);
      out.close = true;
      return out;
    }
    for (const MbapFrame& frame : frames.value()) {
      std::vector<uint8_t> reply =
          answer_modbus_tcp(frame.unit, frame.pdu, map_, writes_, model_.temperatures(), faults_);
      out.log.push_back(describe(frame, reply));
      out.replies.push_back({mbap_frame(frame.transaction, reply)});
    }
    return out;
  }

 private:
  static std::string describe(const MbapFrame& frame, const std::vector<uint8_t>& reply) {
    std::string text = "transaction " + std::to_string(frame.transaction) + " unit " +
                       std::to_string(frame.unit) + " function " +
                       std::to_string(frame.pdu.empty() ? 0 : frame.pdu[0]);
    // reply[1] is the function code, with 0x80 set on an exception, for example 0x83 for function
    // 3. reply[2] is then the exception code.
    if (reply.size() >= 3 && (reply[1] & 0x80)) text += ": exception " + std::to_string(reply[2]);
    return text;
  }

  const RegisterMap& map_;
  HoldingWrites& writes_;
  const RoastModel& model_;
  const Faults& faults_;
  MbapReceiver receiver_;
};

}  // namespace

std::unique_ptr<TcpSession> ModbusTcpService::open_session() {
  return std::make_unique<ModbusTcpSession>(map_, writes_, model_, faults_);
}

}  // namespace crema::sim
