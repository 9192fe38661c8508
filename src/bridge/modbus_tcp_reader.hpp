// A Modbus-TCP roaster through libmodbus: one read per role of the plan, each decoded as its register type,
// controls as holding-register writes (function 6 for one-register types, 16 for two) read back to verify
// them.
#pragma once

#include <modbus/modbus.h>

#include <memory>

#include "roaster_link.hpp"

namespace crema::bridge {

struct ModbusDeleter {
  void operator()(modbus_t* ctx) const {
    modbus_close(ctx);
    modbus_free(ctx);
  }
};
using ModbusPtr = std::unique_ptr<modbus_t, ModbusDeleter>;

class ModbusTcpReader : public RoasterLink {
 public:
  static Result<std::unique_ptr<ModbusTcpReader>> open(const Endpoint& endpoint, const ModbusPlan& plan,
                                                       const LinkSettings& settings);

  Result<Values> read() override;
  WriteOutcome write(Control control, double value) override;

 private:
  ModbusTcpReader(Endpoint endpoint, ModbusPlan plan, ModbusPtr ctx)
      : endpoint_(std::move(endpoint)), plan_(std::move(plan)), ctx_(std::move(ctx)) {}

  // Nothing when the register holds no number (a NaN float, a word that is not BCD).
  Result<std::optional<double>> read_register(const ModbusRegister& reg);
  std::string failure_text(const std::string& operation, int error) const;

  Endpoint endpoint_;
  ModbusPlan plan_;
  ModbusPtr ctx_;
};

}  // namespace crema::bridge
