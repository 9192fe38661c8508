/*
 * Converts channel messages to and from WebSocket frames for two protocol versions. v2 text frames
 * are five-element arrays [join_ref, ref, topic, event, payload], and other versions use JSON
 * objects with the same keys. v2 also carries broadcasts as binary frames. Text frames pass the
 * bounded JSON parser and checked, so accepted ones have string-or-null refs, a non-empty topic
 * and event, and an object payload. Broadcast frames are built as shared WireFrames with the
 * already-JSON payload spliced in.
 */
#include "frame_codec.hpp"

#include "bounded_json.hpp"

namespace crema::cloud {
namespace {

constexpr uint8_t kUserBroadcastPush = 3;
constexpr uint8_t kUserBroadcast = 4;
constexpr uint8_t kJsonEncoding = 1;

// Only null or a string is accepted as a ref; numbers are refused.
bool is_ref(const nlohmann::json& value) {
  return value.is_null() || value.is_string();
}

Result<PhxMessage> checked(PhxMessage message) {
  if (!is_ref(message.join_ref) || !is_ref(message.ref))
    return Error{"join_ref and ref must be strings or null"};
  if (message.topic.empty() || message.event.empty()) return Error{"topic and event are required"};
  if (!message.payload.is_object()) return Error{"payload must be an object"};
  return message;
}

Result<PhxMessage> from_array(const nlohmann::json& frame) {
  if (!frame.is_array() || frame.size() != 5) return Error{"a frame is an array of five elements"};
  if (!frame[2].is_string() || !frame[3].is_string()) return Error{"topic and event must be strings"};
  return checked(
      PhxMessage{frame[0], frame[1], frame[2].get<std::string>(), frame[3].get<std::string>(), frame[4]});
}

// Missing keys give null refs, an empty topic or event and a null payload, and checked refuses the
// last three.
Result<PhxMessage> from_object(const nlohmann::json& frame) {
  if (!frame.is_object()) return Error{"a frame is a JSON object"};
  auto text = [&](const char* key) {
    auto it = frame.find(key);
    return it != frame.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto any = [&](const char* key) { return frame.value(key, nlohmann::json()); };
  return checked(PhxMessage{any("join_ref"), any("ref"), text("topic"), text("event"), any("payload")});
}

}  // namespace

// Depth overflow gets its own message naming kMaxJsonDepth, separate from text that is not JSON.
Result<PhxMessage> decode_text_frame(Vsn vsn, std::string_view text) {
  auto frame = parse_bounded_json(text);
  if (frame.status == JsonStatus::too_deep)
    return Error{"frame is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep"};
  if (!frame) return Error{"frame is not JSON"};
  return vsn == Vsn::v2 ? from_array(frame.value) : from_object(frame.value);
}

// Recovers enough of a refused frame to address an error reply, taking each field only where
// present and of the right type. Without a topic or a string ref there is nothing to reply to, so
// nullopt comes back.
std::optional<PhxMessage> refused_frame_address(Vsn vsn, std::string_view text) {
  auto frame = parse_bounded_json(text);  // a frame refused for depth still yields what came before it
  PhxMessage to;
  auto ref = [](const nlohmann::json* value) { return value && value->is_string() ? *value : nlohmann::json(); };
  auto text_of = [](const nlohmann::json* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
  };
  const nlohmann::json& f = frame.value;
  auto at = [&](size_t i) { return f.is_array() && f.size() > i ? &f[i] : nullptr; };
  auto member = [&](const char* key) {
    auto it = f.is_object() ? f.find(key) : f.end();
    return f.is_object() && it != f.end() ? &*it : nullptr;
  };
  bool array = vsn == Vsn::v2;
  to.join_ref = ref(array ? at(0) : member("join_ref"));
  to.ref = ref(array ? at(1) : member("ref"));
  to.topic = text_of(array ? at(2) : member("topic"));
  to.event = text_of(array ? at(3) : member("event"));
  if (to.topic.empty() || to.ref.is_null()) return std::nullopt;
  return to;
}

// The 7-byte header holds a kind byte, five one-byte part lengths and an encoding byte; the
// payload follows the five parts. Example: lengths 1, 1, 4, 3, 0 put the topic at 9, the event at
// 13 and the payload from 16. Empty refs become null, and a JSON-flagged payload must pass the
// bounded check.
Result<BinaryPush> decode_binary_frame(std::string_view bytes) {
  constexpr size_t kHeader = 7;
  if (bytes.size() < kHeader) return Error{"binary frame too short"};
  auto u8 = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  if (u8(0) != kUserBroadcastPush) return Error{"unsupported binary frame kind " + std::to_string(u8(0))};
  size_t lengths[5] = {u8(1), u8(2), u8(3), u8(4), u8(5)};
  size_t offset = kHeader;
  std::string_view parts[5];
  for (int i = 0; i < 5; ++i) {
    if (offset + lengths[i] > bytes.size()) return Error{"binary frame shorter than its header says"};
    parts[i] = bytes.substr(offset, lengths[i]);
    offset += lengths[i];
  }
  BinaryPush push;
  auto text_or_null = [](std::string_view s) {
    return s.empty() ? nlohmann::json() : nlohmann::json(std::string(s));
  };
  push.message = PhxMessage{text_or_null(parts[0]), text_or_null(parts[1]), std::string(parts[2]),
                            "broadcast", nlohmann::json()};
  push.broadcast = Broadcast{std::string(parts[2]), std::string(parts[3]), std::string(bytes.substr(offset)),
                             u8(6) == kJsonEncoding};
  if (push.message.topic.empty() || push.broadcast.event.empty())
    return Error{"topic and event are required"};
  if (push.broadcast.json && check_bounded_json(push.broadcast.payload) != JsonStatus::ok)
    return Error{"broadcast payload is not JSON or is nested too deeply"};
  return push;
}

// A missing "payload" becomes "{}". It is serialised once here, so fan-out can splice the text
// without reparsing.
Result<Broadcast> broadcast_of(const PhxMessage& message) {
  auto event = message.payload.find("event");
  if (event == message.payload.end() || !event->is_string() || event->get<std::string>().empty())
    return Error{"broadcast needs an event name"};
  auto payload = message.payload.find("payload");
  std::string body = payload == message.payload.end() ? "{}" : payload->dump();
  return Broadcast{message.topic, event->get<std::string>(), std::move(body), true};
}

// Same five fields, in the array or object shape of the version.
std::string encode_message(Vsn vsn, const PhxMessage& message) {
  if (vsn == Vsn::v2)
    return nlohmann::json::array(
               {message.join_ref, message.ref, message.topic, message.event, message.payload})
        .dump();
  return nlohmann::json{{"join_ref", message.join_ref},
                        {"ref", message.ref},
                        {"topic", message.topic},
                        {"event", message.event},
                        {"payload", message.payload}}
      .dump();
}

// Keeps the request's refs and topic so the client can match the reply to it.
PhxMessage reply(const PhxMessage& to, bool ok, nlohmann::json response) {
  return PhxMessage{to.join_ref, to.ref, to.topic, "phx_reply",
                    nlohmann::json{{"status", ok ? "ok" : "error"}, {"response", std::move(response)}}};
}

// A v2 member gets a binary frame when topic and event each fit a one-byte length. For example,
// topic "room", event "msg" and payload "{}" make 5 + 4 + 3 + 2 = 14 bytes. Otherwise a raw-byte
// payload yields nullptr, and a JSON one becomes a text frame with null refs.
SharedFrame encode_broadcast(Vsn vsn, const Broadcast& b) {
  auto frame = std::make_shared<WireFrame>();
  if (vsn == Vsn::v2 && b.topic.size() <= 255 && b.event.size() <= 255) {
    frame->binary = true;
    frame->bytes.reserve(5 + b.topic.size() + b.event.size() + b.payload.size());
    frame->bytes += static_cast<char>(kUserBroadcast);
    frame->bytes += static_cast<char>(b.topic.size());
    frame->bytes += static_cast<char>(b.event.size());
    frame->bytes += '\0';  // no metadata
    frame->bytes += static_cast<char>(b.json ? kJsonEncoding : 0);
    frame->bytes += b.topic;
    frame->bytes += b.event;
    frame->bytes += b.payload;
    return frame;
  }
  if (!b.json) return nullptr;
  // The payload is already JSON text: splice it in rather than parse and dump it again for every message.
  std::string inner =
      R"({"type":"broadcast","event":)" + dump_json(nlohmann::json(b.event)) + R"(,"payload":)" + b.payload + "}";
  std::string topic = dump_json(nlohmann::json(b.topic));
  if (vsn == Vsn::v2)
    frame->bytes = "[null,null," + topic + R"(,"broadcast",)" + inner + "]";
  else
    frame->bytes = R"({"join_ref":null,"ref":null,"topic":)" + topic + R"(,"event":"broadcast","payload":)" +
                   inner + "}";
  return frame;
}

}  // namespace crema::cloud
