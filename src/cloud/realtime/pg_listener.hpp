// One dedicated database connection that LISTENs on a few channels and hands every notification to a handler,
// on the listener's own thread (never an I/O thread). A broken connection is re-opened every second, and a
// quiet one is pinged so a server that vanished is noticed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pg_session.hpp"
#include "result.hpp"
#include "unique_fd.hpp"

namespace crema::cloud {

class PgListener {
 public:
  using Handler = std::function<void(std::string_view channel, std::string_view payload)>;

  PgListener(std::string conninfo, std::vector<std::string> channels, Handler handler);
  ~PgListener();
  PgListener(const PgListener&) = delete;
  PgListener& operator=(const PgListener&) = delete;

  // Connects once before returning, so a wrong conninfo fails at start-up.
  Result<Unit> start();
  void stop();

 private:
  Result<Unit> connect();
  void run();
  bool wait_readable(int timeout_ms);  // false when stopping
  void drain_notifications();
  bool alive();  // pings when the link has been quiet for a while

  std::chrono::steady_clock::time_point last_ping_ = std::chrono::steady_clock::now();

  std::string conninfo_;
  std::vector<std::string> channels_;
  Handler handler_;
  PgConn conn_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace crema::cloud
