#include "faults.hpp"

#include <algorithm>

namespace crema::sim {

Transmission shape_reply(std::vector<uint8_t> reply, const Faults& faults) {
  // Trailing bytes come before truncation, so "trailing 2, truncate 8" still shows one extra byte.
  reply.insert(reply.end(), faults.trailing.value_or(0), uint8_t{0});
  if (faults.truncate) reply.resize(std::min(reply.size(), *faults.truncate));
  Transmission out{.bytes = std::move(reply), .delay = faults.delay.value_or(std::chrono::milliseconds{0})};
  if (faults.split_gap && out.bytes.size() >= 2) {
    out.split_at = out.bytes.size() / 2;
    out.gap = *faults.split_gap;
  }
  return out;
}

}  // namespace crema::sim
