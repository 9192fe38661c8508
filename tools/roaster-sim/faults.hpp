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
  std::optional<uint8_t> exception{};  // answer every request with this exception code
  std::optional<std::chrono::milliseconds> split_gap{};
  std::optional<size_t> truncate{};  // send only this many bytes
  bool bad_crc = false;
  std::optional<size_t> trailing{};  // extra bytes after the reply
};

// A reply as it will be paced out: the second piece (from split_at on) waits `gap` longer.
struct Transmission {
  std::vector<uint8_t> bytes;
  size_t split_at = 0;  // 0: one piece
  std::chrono::milliseconds gap{0};
};

Transmission shape_reply(std::vector<uint8_t> reply, const Faults& faults);

}  // namespace crema::sim
