/*
 * Runs one request/response exchange on an open port. It clamps the time-out and sets it as the
 * port's write time-out, waits briefly, flushes stale input, then writes and drains the request.
 * It then reads in 64-byte chunks until the expected length has arrived, the line stays quiet, the
 * stream ends or the time-out passes. The read time-out is measured from after the drain, so a
 * slow write does not shorten it.
 */
#include "transfer.hpp"

#include <algorithm>
#include <array>
#include <thread>

namespace crema::serial {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kMinTimeout{50};
constexpr milliseconds kMaxTimeout = std::chrono::hours(24);
// Lets a device that just sent something unasked finish before the input is discarded.
constexpr milliseconds kSettleBeforeWrite{5};
constexpr size_t kReadChunk = 64;
// Reserve for the usual reply; a huge expectedLen from the page must not become a huge allocation.
constexpr uint64_t kMinReserve = 8;
constexpr uint64_t kMaxReserve = 4096;

}  // namespace

milliseconds transfer_timeout(uint64_t timeout_ms) {
  // For example 0 → 50 ms, 30 → 50 ms, 1000 → 1000 ms, and UINT64_MAX → 86,400,000 ms before the
  // signed cast, which therefore cannot overflow.
  uint64_t capped = std::min<uint64_t>(timeout_ms, static_cast<uint64_t>(kMaxTimeout.count()));
  return std::max(milliseconds(static_cast<int64_t>(capped)), kMinTimeout);
}

Result<std::vector<uint8_t>> transfer(SerialPort& port, std::span<const uint8_t> request,
                                      uint64_t expected_len, uint64_t timeout_ms) {
  const milliseconds timeout = transfer_timeout(timeout_ms);
  port.set_timeout(timeout);
  std::this_thread::sleep_for(kSettleBeforeWrite);
  (void)port.discard_input();
  if (auto written = port.write_all(request); !written)
    return Error{"시리얼 쓰기 실패: " + written.error().message};
  (void)port.drain_output();

  const auto start = Clock::now();
  std::vector<uint8_t> collected;
  // expected_len 11 reserves 11, 0 reserves 8 and 10^9 reserves 4096; the vector still grows past
  // that if more arrives.
  collected.reserve(std::clamp(expected_len, kMinReserve, kMaxReserve));
  if (expected_len == 0) return collected;

  std::array<uint8_t, kReadChunk> chunk{};
  for (;;) {
    const auto elapsed = Clock::now() - start;
    if (elapsed >= timeout) break;
    // Each read waits only for the time left: with 1000 ms and 400 elapsed, it waits 600.
    auto read = port.read_some(chunk, std::chrono::ceil<milliseconds>(timeout - elapsed));
    if (!read) return Error{"시리얼 읽기 실패: " + read.error().message};
    // Silence for the rest of the time, or a 0-byte read from a hung-up line, ends collection and
    // returns what arrived, with no error.
    if (read.value().timed_out || read.value().count == 0) break;
    collected.insert(collected.end(), chunk.begin(), chunk.begin() + read.value().count);
    // Extra bytes in the last chunk are kept, so the result can be longer than expected_len.
    if (collected.size() >= expected_len) break;
  }
  return collected;
}

}  // namespace crema::serial
