/*
 * Batches request log lines in one process-wide buffer guarded by a mutex and writes them to
 * standard error. log_request appends and writes only past the batch size, while log_line and
 * flush_log write the whole buffer at once, so lines keep their order.
 */
#include "request_log.hpp"

#include <cstdio>
#include <mutex>

namespace crema::cloud {
namespace {

// Threshold for writing batched request lines; the buffer can exceed it by the one line that
// crosses it.
constexpr size_t kBatchBytes = 32 * 1024;

std::mutex log_mutex;
std::string pending;

// Callers must hold log_mutex; the buffer is cleared only after the write.
void write_pending() {
  if (pending.empty()) return;
  std::fwrite(pending.data(), 1, pending.size(), stderr);
  pending.clear();
}

}  // namespace

void log_line(std::string_view line) {
  std::lock_guard lock(log_mutex);
  pending.append(line);
  pending.push_back('\n');
  write_pending();
}

void log_request(uint64_t id, std::string_view method, std::string_view target, unsigned status,
                 std::chrono::steady_clock::duration took) {
  std::string_view path = target.substr(0, target.find('?'));
  // Formatted before the lock is taken, so the lock covers only the appends; 1.234 ms becomes "
  // 1.23 ms\n".
  char duration[32];
  std::snprintf(duration, sizeof duration, " %.2f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
  std::lock_guard lock(log_mutex);
  pending += "[cloud] #";
  pending += std::to_string(id);
  pending += ' ';
  // An empty method or path is logged as "-", giving lines like "[cloud] #42 GET /rest/v1/x 200
  // 1.23 ms".
  pending += method.empty() ? "-" : method;
  pending += ' ';
  pending += path.empty() ? "-" : path;
  pending += ' ';
  pending += std::to_string(status);
  pending += duration;
  if (pending.size() >= kBatchBytes) write_pending();
}

void flush_log() {
  std::lock_guard lock(log_mutex);
  write_pending();
}

}  // namespace crema::cloud
