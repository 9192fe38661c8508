// The page's WebSocket messages at protocol version 1: one JSON object per text frame, each with `type`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "roaster_link.hpp"

namespace crema::bridge {

inline constexpr int kProtocolVersion = 1;

// The frame as an object with a text `type`, or nothing (not JSON, or not a message).
std::optional<nlohmann::json> parse_frame(std::string_view text);

std::string hello_message();
std::string data_message(const Values& values, int64_t timestamp_ms);
std::string connected_message();
std::string error_message(const std::string& text);
std::string disconnected_message();
std::string control_ack_message(Control control, double value, const WriteOutcome& outcome);

nlohmann::json values_json(const Values& values);

}  // namespace crema::bridge
