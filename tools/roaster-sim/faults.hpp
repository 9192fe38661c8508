// Misbehaviour on demand: the operator's fault switches and how they reshape a reply before it goes on the
// wire.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace crema::sim {

struct Faults {
  bool silence = false;
  size_t drop_next = 0;                // leave this many requests unanswered, then answer again
  std::optional<uint8_t> exception{};  // answer every request with this exception code
  std::optional<std::chrono::milliseconds> split_gap{};
  std::optional<size_t> truncate{};                  // send only this many bytes
  bool bad_crc = false;                              // the CRC, or the LRC of an ASCII frame
  std::optional<size_t> trailing{};                  // extra bytes after the reply
  std::optional<std::chrono::milliseconds> delay{};  // a late reply
  bool wrong_id = false;                             // the reply names the next slave id (with a valid check)
  std::optional<uint8_t> byte_count{};               // the reply's byte count replaced (with a valid check)
  bool nan = false;  // BT and ET read as NaN: float registers NaN, int registers 0
};

// A reply as it will be paced out: it starts `delay` late, and the second piece (from split_at on) waits
// `gap` longer.
struct Transmission {
  std::vector<uint8_t> bytes;
  size_t split_at = 0;  // 0: one piece
  std::chrono::milliseconds gap{0};
  std::chrono::milliseconds delay{0};
};

// Trailing bytes, truncation and the split of a framed reply; the check bytes are the framing's business.
Transmission shape_reply(std::vector<uint8_t> reply, const Faults& faults);

}  // namespace crema::sim
