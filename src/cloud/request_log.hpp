// One line per request on standard error: id, method, path without its query, status, duration. Query values
// and headers (tokens) never reach the log. Request lines are batched (one write per 32 KiB or per flush)
// because a write per request costs a system call on every request.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace crema::cloud {

// Written at once, after any batched request lines.
void log_line(std::string_view line);

void log_request(uint64_t id, std::string_view method, std::string_view target, unsigned status,
                 std::chrono::steady_clock::duration took);

// Writes out the batched request lines; the server calls it every 250 ms and at exit.
void flush_log();

}  // namespace crema::cloud
