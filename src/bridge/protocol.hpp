// The page's WebSocket messages at protocol version 1: one JSON object per text frame, each with `type`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"
#include "roaster_link.hpp"

namespace crema::bridge {

inline constexpr int kProtocolVersion = 1;

inline constexpr char kNotAMessage[] = "브릿지가 이해할 수 없는 메시지입니다.";
inline constexpr char kNestedTooDeeply[] = "메시지의 중첩이 너무 깊습니다.";
inline constexpr char kUnknownMessage[] = "브릿지가 모르는 메시지 종류입니다.";
inline constexpr char kBadControl[] = "제어 메시지가 올바르지 않습니다.";

// The frame as an object with a text `type`, or the text of the error it is answered with.
Result<nlohmann::json> parse_frame(std::string_view text);

std::string hello_message();
std::string data_message(const Values& values, int64_t timestamp_ms);
std::string connected_message();
std::string error_message(const std::string& text);
std::string disconnected_message();
std::string control_ack_message(Control control, double value, const WriteOutcome& outcome);

nlohmann::json values_json(const Values& values);

}  // namespace crema::bridge
