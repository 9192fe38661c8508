/*
 * Keeps one database connection LISTENing on fixed channels and runs a thread that waits on that
 * connection's socket and on a wake pipe. The thread reads input, passes each notification to the
 * handler, and pings a quiet link; on any failure it drops the connection and reconnects about
 * once a second. start opens the pipe and connects before starting the thread. stop sets
 * `stopping_`, writes to the pipe to wake the thread, and joins it.
 */
#include "pg_listener.hpp"

#include <poll.h>
#include <unistd.h>

#include "request_log.hpp"

namespace crema::cloud {

PgListener::PgListener(std::string conninfo, std::vector<std::string> channels, Handler handler)
    : conninfo_(std::move(conninfo)), channels_(std::move(channels)), handler_(std::move(handler)) {}

PgListener::~PgListener() {
  stop();
}

// Any failure, including a single LISTEN that fails, resets `conn_`, so run sees no connection and
// tries again from the start.
Result<Unit> PgListener::connect() {
  conn_ = open_connection(conninfo_);
  if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string reason = conn_ ? PQerrorMessage(conn_.get()) : "out of memory";
    conn_.reset();
    return Error{"realtime listener cannot connect: " + reason};
  }
  for (const auto& channel : channels_) {
    // Channel names are this program's constants, never client input.
    PgResult listened(PQexec(conn_.get(), ("listen " + channel).c_str()));
    if (PQresultStatus(listened.get()) != PGRES_COMMAND_OK) {
      std::string reason = PQerrorMessage(conn_.get());
      conn_.reset();
      return Error{"realtime listener cannot listen: " + reason};
    }
  }
  return Unit{};
}

Result<Unit> PgListener::start() {
  int fds[2];
  // The pipe is created before connecting so that a running thread can always be woken by stop.
  if (::pipe(fds) != 0) return Error{"realtime listener: pipe failed"};
  wake_read_.reset(fds[0]);
  wake_write_.reset(fds[1]);
  auto connected = connect();
  if (!connected) return connected;
  // The thread starts only after a successful connect; after a failed start `thread_` is not
  // joinable, so stop and the destructor do nothing.
  thread_ = std::thread([this] { run(); });
  return Unit{};
}

void PgListener::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  char byte = 0;
  // The byte wakes poll; since `stopping_` is already true, run leaves at its next check.
  [[maybe_unused]] auto n = ::write(wake_write_.get(), &byte, 1);
  thread_.join();
}

bool PgListener::wait_readable(int timeout_ms) {
  // Without a connection only the pipe is polled. poll's own result is ignored: a timeout, a ready
  // socket and a wake-up are all handled by the caller through `stopping_` and PQconsumeInput.
  pollfd fds[2] = {{wake_read_.get(), POLLIN, 0}, {conn_ ? PQsocket(conn_.get()) : -1, POLLIN, 0}};
  ::poll(fds, conn_ ? 2 : 1, timeout_ms);
  return !stopping_;
}

void PgListener::drain_notifications() {
  while (PGnotify* notice = PQnotifies(conn_.get())) {
    std::string channel = notice->relname;
    std::string payload = notice->extra;
    PQfreemem(notice);
    // A handler that throws is logged and the rest of the queued notifications are still
    // delivered, so one bad notice cannot end the thread.
    try {
      handler_(channel, payload);
    } catch (const std::exception& e) {
      log_line(std::string("[cloud] realtime: notification handler failed: ") + e.what());
    }
  }
}

// A quiet link is tested this often (ms): a server that went away without a word is noticed and reconnected.
constexpr int kPingEvery = 30000;

// At most one "select 1" every 30 s: for example, a check 10 s after the last ping returns true
// without any query. `last_ping_` starts at construction time.
bool PgListener::alive() {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ping_ < std::chrono::milliseconds(kPingEvery)) return true;
  last_ping_ = now;
  PgResult ping(PQexec(conn_.get(), "select 1"));
  return PQresultStatus(ping.get()) == PGRES_TUPLES_OK;
}

void PgListener::run() {
  while (!stopping_) {
    if (!conn_) {
      if (!wait_readable(1000)) break;
      if (auto connected = connect(); !connected) continue;
      log_line("[cloud] realtime: database listener reconnected");
    }
    // A 30 s timeout with no traffic still falls through to PQconsumeInput and alive, which is
    // when the ping happens.
    if (!wait_readable(kPingEvery)) break;
    if (PQconsumeInput(conn_.get()) != 1 || !alive()) {
      log_line("[cloud] realtime: database listener lost its connection");
      conn_.reset();
      continue;
    }
    drain_notifications();
  }
}

}  // namespace crema::cloud
