/*
 * Implements the server half of the WebSocket handshake and framing over raw bytes. parse_upgrade
 * checks an HTTP GET head for the upgrade and key headers. switching_protocols answers it using
 * accept_key, which runs the key and a fixed GUID through a local SHA-1 and then base64. After the
 * handshake, FrameReceiver::feed turns the client's masked byte stream into whole messages and
 * keeps partial frames and data fragments between calls. server_frame builds the unmasked frames
 * sent back.
 */
#include "websocket_frame.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace crema::sim::ws {
namespace {

constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Called only with n of 1, 5 and 30; an n of 0 would shift by 32.
uint32_t rotl(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

std::array<uint8_t, 20> sha1(std::string_view text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  // The bit length is taken before padding. Padding adds 0x80, then zeros up to 56 mod 64, then
  // that length as 8 big-endian bytes, so a 3-byte input becomes one 64-byte block.
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  data.push_back(0x80);
  while (data.size() % 64 != 56) data.push_back(0);
  for (int i = 7; i >= 0; --i) data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  for (size_t block = 0; block < data.size(); block += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = (uint32_t{data[block + 4 * i]} << 24) | (uint32_t{data[block + 4 * i + 1]} << 16) |
             (uint32_t{data[block + 4 * i + 2]} << 8) | data[block + 4 * i + 3];
    }
    // Extends the block's 16 words to the 80-word schedule.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d), k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d, k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d, k = 0xCA62C1D6;
      }
      const uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d, d = c, c = rotl(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<uint8_t, 20> digest{};
  // Writes the five state words out big-endian as 20 bytes.
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

std::string base64(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n is 3 except perhaps in the last group, whose missing bytes count as zero.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (n > 1) v |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) v |= bytes[i + 2];
    // A group of n bytes gives n + 1 characters and then '=' padding. A 20-byte digest has six
    // full groups and one group of 2, giving 24 + 3 + 1 = 28 characters.
    for (size_t j = 0; j < 4; ++j) out += j <= n ? kAlphabet[(v >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A trailing '\r' is trimmed too, but only from the end.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

Result<Upgrade> parse_upgrade(std::string_view head) {
  // If there is no CRLF at all, the whole head is taken as the request line.
  const size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  if (request_line.substr(0, 4) != "GET ") return Error{"not a GET request"};
  const size_t path_end = request_line.find(' ', 4);
  if (path_end == std::string_view::npos) return Error{"bad request line"};
  // The path is whatever lies between "GET " and the next space, such as "/ws".
  Upgrade upgrade{std::string(request_line.substr(4, path_end - 4)), ""};
  bool wants_websocket = false;
  // Walks the header lines one CRLF at a time. The closing empty line has no colon and is skipped,
  // and any text after the last CRLF is ignored.
  for (size_t at = line_end + 2; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    const std::string_view line = head.substr(at, end == std::string_view::npos ? end : end - at);
    if (end == std::string_view::npos) break;
    at = end + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Header names and the Upgrade value are compared without regard to case, so "Upgrade:
    // WebSocket" counts. When a header repeats, the last one wins.
    const std::string name = lower(trim(line.substr(0, colon)));
    const std::string_view value = trim(line.substr(colon + 1));
    if (name == "upgrade") wants_websocket = lower(value) == "websocket";
    if (name == "sec-websocket-key") upgrade.key = std::string(value);
  }
  // Both an Upgrade of websocket and a non-empty key are required.
  if (!wants_websocket || upgrade.key.empty()) return Error{"not a WebSocket upgrade"};
  return upgrade;
}

std::string accept_key(std::string_view key) {
  return base64(sha1(std::string(key) + kGuid));
}

std::string switching_protocols(const Upgrade& upgrade) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         accept_key(upgrade.key) + "\r\n\r\n";
}

Result<std::vector<Message>> FrameReceiver::feed(std::span<const uint8_t> bytes) {
  // Parses as many complete frames as the buffer holds; a partial frame stays in pending_ for the
  // next call.
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<Message> messages;
  for (;;) {
    if (pending_.size() < 2) break;
    const bool fin = pending_[0] & 0x80;
    const auto opcode = static_cast<Opcode>(pending_[0] & 0x0F);
    // Every client frame must have the mask bit set, or the stream ends.
    if (!(pending_[1] & 0x80)) return Error{"unmasked client frame"};
    uint64_t length = pending_[1] & 0x7F;
    size_t at = 2;
    // A marker of 126 means a 2-byte length follows and 127 means an 8-byte one, both big-endian;
    // for example 126, 0x01, 0x2C is 300.
    if (length >= 126) {
      const size_t size_bytes = length == 126 ? 2 : 8;
      if (pending_.size() < at + size_bytes) break;
      length = 0;
      for (size_t i = 0; i < size_bytes; ++i) length = (length << 8) | pending_[at + i];
      at += size_bytes;
    }
    // Checked before waiting for the payload, so an oversized frame fails at once instead of being
    // buffered. The total also counts fragments already gathered.
    if (length > kMaxMessageBytes || fragments_.size() + length > kMaxMessageBytes) {
      return Error{"message over " + std::to_string(kMaxMessageBytes) + " bytes"};
    }
    if (pending_.size() < at + 4 + length) break;
    const uint8_t* mask = &pending_[at];
    at += 4;
    std::string payload(length, '\0');
    // Unmasking XORs byte i with mask byte i % 4.
    for (size_t i = 0; i < length; ++i) payload[i] = static_cast<char>(pending_[at + i] ^ mask[i % 4]);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (opcode == Opcode::text || opcode == Opcode::binary || opcode == Opcode::continuation) {
      // A continuation frame keeps the opcode of the first fragment.
      if (opcode != Opcode::continuation) fragmented_ = opcode;
      fragments_ += payload;
      if (!fin) continue;
      messages.push_back({fragmented_, std::move(fragments_)});
      // Cleared after the move because a moved-from string has unspecified contents.
      fragments_.clear();
    } else {
      // Control frames are delivered at once, even between the fragments of a data message.
      messages.push_back({opcode, std::move(payload)});
    }
  }
  return messages;
}

std::vector<uint8_t> server_frame(Opcode opcode, std::string_view payload) {
  // The final bit is set and the mask bit left clear, as a server frame requires.
  std::vector<uint8_t> frame{static_cast<uint8_t>(0x80 | static_cast<uint8_t>(opcode))};
  // Lengths under 126 fit in the second byte. Lengths up to 0xFFFF take 126 plus two bytes, and
  // longer ones take 127 plus eight; for example 300 gives 126, 0x01, 0x2C.
  if (payload.size() < 126) {
    frame.push_back(static_cast<uint8_t>(payload.size()));
  } else if (payload.size() <= 0xFFFF) {
    frame.push_back(126);
    frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
    frame.push_back(static_cast<uint8_t>(payload.size()));
  } else {
    frame.push_back(127);
    for (int i = 7; i >= 0; --i) frame.push_back(static_cast<uint8_t>(uint64_t{payload.size()} >> (8 * i)));
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

}  // namespace crema::sim::ws
