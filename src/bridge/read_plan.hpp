// Where a roaster's values live, as the page sends them in "connect": a Modbus-TCP plan, an S7 plan, or the
// built-in Giesen S7 layout when no protocol is named. Parsing only; the readers do the I/O.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "register_value.hpp"
#include "result.hpp"

namespace crema::bridge {

struct ModbusRegister {
  int slave_id = 1;
  int function_code = 3;  // 3 holding, 4 input
  int address = 0;
  double scale = 1;
  ValueType type = ValueType::Int16;
  WordOrder order = WordOrder::ABCD;  // of the two-register types
};

struct ModbusExtra {
  std::string key;
  ModbusRegister reg;
};

// Roles the page may name; `damper` only comes from the Easyster Smart preset.
struct ModbusPlan {
  std::optional<ModbusRegister> bt, et, burner, pressure, drum_speed, damper;
  std::vector<ModbusExtra> extras;
};

// S7 values are big-endian: no word order.
struct S7Location {
  int db = 0;
  int start = 0;  // byte offset inside the data block
  ValueType type = ValueType::Int16;
  double scale = 1;
};

struct S7Extra {
  std::string key;
  S7Location location;
};

struct S7Plan {
  int rack = 0;
  int slot = 0;
  std::optional<S7Location> bt, et, burner, pressure, drum_speed;
  std::vector<S7Extra> extras;
  // Setting channels a control writes to; only the built-in layout has them.
  std::optional<S7Location> burner_setting, pressure_setting, drum_speed_setting;
};

struct KaleidoPlan {};

using ReadPlan = std::variant<ModbusPlan, S7Plan, KaleidoPlan>;

struct Target {
  std::string ip;
  int port = 0;
  ReadPlan plan;
};

// The layout read for a "connect" without `protocol`.
S7Plan giesen_layout();

// A "connect" message → the target it names; the error text goes back to the page as an "error".
Result<Target> parse_target(const nlohmann::json& message);

std::string protocol_name(const ReadPlan& plan);

}  // namespace crema::bridge
