#include "protocol.hpp"

namespace crema::bridge {

using nlohmann::json;

std::optional<json> parse_frame(std::string_view text) {
  json frame = json::parse(text, nullptr, false);
  if (frame.is_discarded() || !frame.is_object() || !frame.contains("type") || !frame["type"].is_string()) {
    return std::nullopt;
  }
  return frame;
}

json values_json(const Values& values) {
  json out = json::object();
  out["bt"] = values.bt.value_or(0);
  out["et"] = values.et.value_or(0);
  if (values.burner) out["burner"] = *values.burner;
  if (values.air_pressure) out["airPressure"] = *values.air_pressure;
  if (values.drum_speed) out["drumSpeed"] = *values.drum_speed;
  json extras = json::array();
  for (const auto& [key, value] : values.extras) extras.push_back({{"key", key}, {"value", value}});
  out["extras"] = extras;
  return out;
}

std::string hello_message() {
  return json{{"type", "hello"}, {"version", kProtocolVersion}}.dump(-1, ' ', false,
                                                                     json::error_handler_t::replace);
}

std::string data_message(const Values& values, int64_t timestamp_ms) {
  json message = values_json(values);
  message["type"] = "data";
  message["timestamp"] = timestamp_ms;
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string connected_message() {
  return json{{"type", "connected"}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string error_message(const std::string& text) {
  return json{{"type", "error"}, {"message", text}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string disconnected_message() {
  return json{{"type", "disconnected"}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string control_ack_message(Control control, double value, const WriteOutcome& outcome) {
  json message{{"type", "controlAck"},
               {"control", control_name(control)},
               {"value", value},
               {"ok", outcome.ok},
               {"verified", outcome.verified}};
  if (!outcome.message.empty()) message["message"] = outcome.message;
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace crema::bridge
