// Phoenix channel frames as realtime-js speaks them: vsn 1.0.0 JSON objects, vsn 2.0.0 JSON arrays plus the
// binary user-broadcast frames (kind 3 from clients, kind 4 to clients). Pure functions; sockets live
// elsewhere.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace crema::cloud {

enum class Vsn { v1, v2 };

// One Phoenix message; `join_ref` and `ref` are strings or null.
struct PhxMessage {
  nlohmann::json join_ref;
  nlohmann::json ref;
  std::string topic;
  std::string event;
  nlohmann::json payload;
};

// A user broadcast: the payload kept as the bytes it arrived in, so fan-out never re-serialises it.
struct Broadcast {
  std::string topic;  // full topic, "realtime:…"
  std::string event;
  std::string payload;  // JSON text when `json`, raw bytes otherwise
  bool json = true;
};

// A frame ready for the socket; one instance is shared by every member it goes to.
struct WireFrame {
  std::string bytes;
  bool binary = false;
};
using SharedFrame = std::shared_ptr<const WireFrame>;

// Objects and arrays nested more than kMaxJsonDepth levels are refused.
Result<PhxMessage> decode_text_frame(Vsn vsn, std::string_view text);

// Whom to answer about a text frame decode_text_frame refused: its refs and topic, when it names them.
std::optional<PhxMessage> refused_frame_address(Vsn vsn, std::string_view text);

// A binary frame from a client: only kind 3 (user broadcast push) exists. `message.payload` is left null; the
// broadcast itself comes back in `broadcast`.
struct BinaryPush {
  PhxMessage message;
  Broadcast broadcast;
};
Result<BinaryPush> decode_binary_frame(std::string_view bytes);

// A text "broadcast" message's payload {type, event, payload} as a Broadcast.
Result<Broadcast> broadcast_of(const PhxMessage& message);

std::string encode_message(Vsn vsn, const PhxMessage& message);

PhxMessage reply(const PhxMessage& to, bool ok, nlohmann::json response);

// The server→client frame of a broadcast; null when the version cannot carry it (raw bytes to vsn 1.0.0).
SharedFrame encode_broadcast(Vsn vsn, const Broadcast& broadcast);

}  // namespace crema::cloud
