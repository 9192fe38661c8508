/*
 * Creates a fixed set of sessions, all idle, and open connects them in order, stopping at the
 * first failure. acquire waits until a session is idle and lends the one most recently returned,
 * while give_back requeues a session and wakes one waiter.
 */
#include "pg_pool.hpp"

namespace crema::cloud {

PgPool::PgPool(std::string conninfo, size_t size, int statement_timeout_ms) {
  for (size_t i = 0; i < size; ++i) {
    sessions_.push_back(std::make_unique<PgSession>(conninfo, statement_timeout_ms));
    idle_.push_back(sessions_.back().get());
  }
}

Result<Unit> PgPool::open() {
  for (auto& session : sessions_) {
    auto connected = session->connect();
    if (!connected) return connected;
  }
  return Unit{};
}

PgPool::Lease PgPool::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty(); });
  PgSession* session = idle_.back();
  idle_.pop_back();
  return Lease(*this, session);
}

void PgPool::give_back(PgSession* session) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(session);
  }
  available_.notify_one();
}

}  // namespace crema::cloud
