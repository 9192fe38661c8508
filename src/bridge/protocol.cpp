/*
 * Parses the page's incoming frames and builds its outgoing ones. parse_frame turns text into a
 * JSON object with a text type, or into one of the error constants, and each *_message function
 * serialises one outgoing frame through dump_json. Data frames reuse values_json and add the type
 * and timestamp on top of it.
 */
#include "protocol.hpp"

#include "bounded_json.hpp"

namespace crema::bridge {

using nlohmann::json;

Result<json> parse_frame(std::string_view text) {
  auto parsed = parse_bounded_json(text);
  // Depth is tested before the general failure check, so a frame nested too deeply is answered
  // with kNestedTooDeeply rather than kNotAMessage.
  if (parsed.status == JsonStatus::too_deep) return Error{kNestedTooDeeply};
  json& frame = parsed.value;
  if (!parsed || !frame.is_object() || !frame.contains("type") || !frame["type"].is_string()) {
    return Error{kNotAMessage};
  }
  return std::move(frame);
}

json values_json(const Values& values) {
  json out = json::object();
  // bt and et are always present, as 0 when unread; the other readings are left out when absent.
  out["bt"] = values.bt.value_or(0);
  out["et"] = values.et.value_or(0);
  if (values.burner) out["burner"] = *values.burner;
  if (values.air_pressure) out["airPressure"] = *values.air_pressure;
  if (values.drum_speed) out["drumSpeed"] = *values.drum_speed;
  json extras = json::array();
  // Each extra becomes a {key, value} object, in the order values.extras yields them.
  for (const auto& [key, value] : values.extras) extras.push_back({{"key", key}, {"value", value}});
  out["extras"] = extras;
  return out;
}

std::string hello_message() {
  return dump_json(json{{"type", "hello"}, {"version", kProtocolVersion}});
}

std::string data_message(const Values& values, int64_t timestamp_ms) {
  json message = values_json(values);
  message["type"] = "data";
  message["timestamp"] = timestamp_ms;
  return dump_json(message);
}

std::string connected_message() {
  return dump_json(json{{"type", "connected"}});
}

std::string error_message(const std::string& text) {
  return dump_json(json{{"type", "error"}, {"message", text}});
}

std::string disconnected_message() {
  return dump_json(json{{"type", "disconnected"}});
}

std::string control_ack_message(Control control, double value, const WriteOutcome& outcome) {
  json message{{"type", "controlAck"},
               {"control", control_name(control)},
               {"value", value},
               {"ok", outcome.ok},
               {"verified", outcome.verified}};
  if (!outcome.message.empty()) message["message"] = outcome.message;
  return dump_json(message);
}

}  // namespace crema::bridge
