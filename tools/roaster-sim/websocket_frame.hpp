// The server side of a WebSocket (RFC 6455) as bytes: the upgrade request and its answer, client frames out
// of a byte stream, and server frames. Pure; a TCP session feeds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace crema::sim::ws {

inline constexpr size_t kMaxHeadBytes = 8192;
inline constexpr size_t kMaxMessageBytes = 64 * 1024;

struct Upgrade {
  std::string path;
  std::string key;  // Sec-WebSocket-Key
};

// `head` is the request up to and including the empty line. An error for anything but a WebSocket upgrade.
Result<Upgrade> parse_upgrade(std::string_view head);
// base64(SHA-1(key + the protocol's GUID)), the Sec-WebSocket-Accept value.
std::string accept_key(std::string_view key);
std::string switching_protocols(const Upgrade& upgrade);

enum class Opcode : uint8_t { continuation = 0, text = 1, binary = 2, close = 8, ping = 9, pong = 10 };

struct Message {
  Opcode opcode = Opcode::text;  // text, binary, close, ping or pong; fragments are joined
  std::string payload;
};

// Client frames gathered from a byte stream, partial ones kept for the next call. An error for an unmasked
// frame or a message over the limit: the stream cannot go on.
class FrameReceiver {
 public:
  Result<std::vector<Message>> feed(std::span<const uint8_t> bytes);

 private:
  std::vector<uint8_t> pending_;
  std::string fragments_;
  Opcode fragmented_ = Opcode::text;
};

// One unmasked, final server frame.
std::vector<uint8_t> server_frame(Opcode opcode, std::string_view payload);

}  // namespace crema::sim::ws
