// One request/response exchange over an open port, as the page's Modbus poller uses it: write the request,
// then collect the reply until the expected length has arrived, the line goes quiet, or the time-out T has
// passed. Judging the reply is the caller's task.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "result.hpp"
#include "serial_port.hpp"

namespace crema::serial {

// timeoutMs raised to at least 50 ms (and capped at a day, far beyond any use, so clock arithmetic cannot
// wrap).
std::chrono::milliseconds transfer_timeout(uint64_t timeout_ms);

// Errors: "시리얼 쓰기 실패: " or "시리얼 읽기 실패: " with the system's reason.
Result<std::vector<uint8_t>> transfer(SerialPort& port, std::span<const uint8_t> request,
                                      uint64_t expected_len, uint64_t timeout_ms);

}  // namespace crema::serial
