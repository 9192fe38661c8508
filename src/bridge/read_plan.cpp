/*
 * Turns a "connect" message into a Target: ip, port and a read plan chosen by protocol. No
 * protocol gives the fixed built-in layout, "modbus-tcp" parses registers, "s7" parses s7Config,
 * and the remaining recognised name gives an empty plan. Each role and extra goes through one
 * per-entry parser that fills defaults, resolves type and word-order names through register_value
 * and range-checks the result. The first failure aborts the whole parse with an error text naming
 * the role, while absent or null roles are skipped and extras without a text key are dropped.
 */
#include "read_plan.hpp"

namespace crema::bridge {
namespace {

using nlohmann::json;

// Used as the port whenever the message names none, whatever the protocol.
constexpr int kGiesenDefaultPort = 102;

// contains is checked first because operator[] on a const json with a missing key is undefined
// behaviour in nlohmann::json.
bool is_int(const json& j, const char* key) {
  return j.contains(key) && j[key].is_number_integer();
}
bool is_num(const json& j, const char* key) {
  return j.contains(key) && j[key].is_number();
}

int int_or(const json& j, const char* key, int fallback) {
  return is_int(j, key) ? j[key].get<int>() : fallback;
}

double scale_of(const json& j) {
  const double scale = is_num(j, "scale") ? j["scale"].get<double>() : 1.0;
  // Zero, negative or non-numeric scales become 1, so a plan can never scale a reading to zero or
  // flip its sign.
  return scale > 0 ? scale : 1.0;
}

std::optional<std::string> text_of(const json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  return j[key].get<std::string>();
}

// `encoding` (the catalogue's "int32"/"bcd") refines `dataType`; neither given is one signed register.
Result<ValueType> type_of(const json& j, const std::string& role) {
  // encoding wins whenever it is a string; a non-string encoding or dataType, including null,
  // counts as absent.
  const std::optional<std::string> name =
      text_of(j, "encoding") ? text_of(j, "encoding") : text_of(j, "dataType");
  if (!name) return ValueType::Int16;
  if (auto type = value_type_named(*name)) return *type;
  return Error{"read plan: '" + role + "' has an unknown data type '" + *name + "'"};
}

Result<WordOrder> order_of(const json& j, const std::string& role) {
  const std::optional<std::string> name = text_of(j, "byteOrder");
  if (!name) return WordOrder::ABCD;
  if (auto order = word_order_named(*name)) return *order;
  return Error{"read plan: '" + role + "' has an unknown byte order '" + *name + "'"};
}

Result<ModbusRegister> modbus_register(const json& j, int default_slave, const std::string& role) {
  // Address is the only required field; slave, function code, scale, type and order all have
  // defaults.
  if (!j.is_object() || !is_int(j, "address")) return Error{"read plan: '" + role + "' needs an address"};
  ModbusRegister reg;
  reg.slave_id = int_or(j, "slaveId", default_slave);
  reg.function_code = int_or(j, "functionCode", 3);
  reg.address = j["address"].get<int>();
  reg.scale = scale_of(j);
  auto type = type_of(j, role);
  if (!type) return type.error();
  reg.type = type.value();
  auto order = order_of(j, role);
  if (!order) return order.error();
  reg.order = order.value();
  // Range checks come after type and order, so an unknown type is reported before a bad function
  // code or address.
  if (reg.function_code != 3 && reg.function_code != 4) {
    return Error{"read plan: '" + role + "' function code must be 3 or 4"};
  }
  if (reg.address < 0 || reg.address > 65535 || reg.slave_id < 0 || reg.slave_id > 255) {
    return Error{"read plan: '" + role + "' is out of range"};
  }
  return reg;
}

Result<ModbusPlan> modbus_plan(const json& registers) {
  ModbusPlan plan;
  if (!registers.is_object()) return Error{"read plan: 'registers' is missing"};
  const int slave = int_or(registers, "slaveId", 1);
  const std::pair<const char*, std::optional<ModbusRegister>*> roles[] = {{"bt", &plan.bt},
                                                                          {"et", &plan.et},
                                                                          {"burner", &plan.burner},
                                                                          {"pressure", &plan.pressure},
                                                                          {"drumSpeed", &plan.drum_speed},
                                                                          {"damper", &plan.damper}};
  for (const auto& [name, slot] : roles) {
    // A role that is absent or null stays unset; any other value must parse or the whole plan is
    // refused.
    if (!registers.contains(name) || registers[name].is_null()) continue;
    auto reg = modbus_register(registers[name], slave, name);
    if (!reg) return reg.error();
    *slot = reg.value();
  }
  if (registers.contains("extras") && registers["extras"].is_array()) {
    for (const json& extra : registers["extras"]) {
      // Extras without a string key are skipped silently rather than refused; the key also labels
      // the errors for that entry.
      if (!extra.is_object() || !extra.contains("key") || !extra["key"].is_string()) continue;
      auto reg = modbus_register(extra, slave, extra["key"].get<std::string>());
      if (!reg) return reg.error();
      plan.extras.push_back({extra["key"].get<std::string>(), reg.value()});
    }
  }
  return plan;
}

Result<S7Location> s7_location(const json& j, const std::string& role) {
  if (!j.is_object() || !is_int(j, "db") || !is_int(j, "start")) {
    return Error{"read plan: '" + role + "' needs db and start"};
  }
  auto type = type_of(j, role);
  if (!type) return type.error();
  S7Location location{j["db"].get<int>(), j["start"].get<int>(), type.value(), scale_of(j)};
  if (location.db < 0 || location.db > 65535 || location.start < 0 || location.start > 0xFFFF) {
    return Error{"read plan: '" + role + "' is out of range"};
  }
  return location;
}

Result<S7Plan> s7_plan(const json& config) {
  if (!config.is_object()) return Error{"read plan: 's7Config' is missing"};
  S7Plan plan;
  plan.rack = int_or(config, "rack", 0);
  // Without rack or slot a page's plan gets rack 0 and slot 2, unlike the built-in layout's slot
  // 0.
  plan.slot = int_or(config, "slot", 2);
  if (plan.rack < 0 || plan.rack > 7 || plan.slot < 0 || plan.slot > 31)
    return Error{"read plan: bad rack or slot"};
  // Only bt and et are read from s7Config; burner, pressure, drum speed and the setting channels
  // stay empty for a page-supplied plan.
  for (const auto& [name, slot] : {std::pair{"bt", &plan.bt}, std::pair{"et", &plan.et}}) {
    if (!config.contains(name) || config[name].is_null()) continue;
    auto location = s7_location(config[name], name);
    if (!location) return location.error();
    *slot = location.value();
  }
  if (config.contains("extras") && config["extras"].is_array()) {
    for (const json& extra : config["extras"]) {
      if (!extra.is_object() || !extra.contains("key") || !extra["key"].is_string()) continue;
      auto location = s7_location(extra, extra["key"].get<std::string>());
      if (!location) return location.error();
      plan.extras.push_back({extra["key"].get<std::string>(), location.value()});
    }
  }
  return plan;
}

}  // namespace

// Readings sit in data block 4, drum speed and the setting channels in data block 2, and drum
// speed is read from the same location its setting is written to.
S7Plan giesen_layout() {
  S7Plan plan;
  plan.rack = 0;
  plan.slot = 0;
  plan.bt = S7Location{4, 10, ValueType::Float32, 1};
  plan.et = S7Location{4, 6, ValueType::Float32, 1};
  plan.burner = S7Location{4, 18, ValueType::Int16, 1};
  plan.pressure = S7Location{4, 20, ValueType::Int16, 1};
  plan.drum_speed = S7Location{2, 18, ValueType::Int16, 1};
  plan.burner_setting = S7Location{2, 14, ValueType::Int16, 1};
  plan.pressure_setting = S7Location{2, 16, ValueType::Int16, 1};
  plan.drum_speed_setting = S7Location{2, 18, ValueType::Int16, 1};
  return plan;
}

Result<Target> parse_target(const json& message) {
  // An ip that is missing, not a string or empty is refused before anything else is read.
  if (!message.contains("ip") || !message["ip"].is_string() || message["ip"].get<std::string>().empty()) {
    return Error{"connect: 'ip' is missing"};
  }
  Target target;
  target.ip = message["ip"].get<std::string>();
  target.port = int_or(message, "port", kGiesenDefaultPort);
  if (target.port <= 0 || target.port > 65535) return Error{"connect: 'port' is out of range"};

  // A protocol that is not a string is treated as absent and so selects the built-in layout.
  const std::string protocol = message.contains("protocol") && message["protocol"].is_string()
                                   ? message["protocol"].get<std::string>()
                                   : "";
  if (protocol.empty()) {
    target.plan = giesen_layout();
  } else if (protocol == "modbus-tcp") {
    // A missing registers or s7Config reaches the plan parser as null, which it refuses with a
    // 'missing' error.
    auto plan = modbus_plan(message.contains("registers") ? message["registers"] : json());
    if (!plan) return plan.error();
    target.plan = plan.value();
  } else if (protocol == "s7") {
    auto plan = s7_plan(message.contains("s7Config") ? message["s7Config"] : json());
    if (!plan) return plan.error();
    target.plan = plan.value();
  } else if (protocol == "kaleido") {
    target.plan = KaleidoPlan{};
  } else {
    return Error{"connect: unknown protocol '" + protocol + "'"};
  }
  return target;
}

std::string protocol_name(const ReadPlan& plan) {
  if (std::holds_alternative<ModbusPlan>(plan)) return "modbus-tcp";
  if (std::holds_alternative<S7Plan>(plan)) return "s7";
  return "kaleido";
}

}  // namespace crema::bridge
