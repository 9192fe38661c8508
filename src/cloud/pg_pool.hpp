// A fixed set of PgSessions lent out one request at a time; callers block while all are lent.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pg_session.hpp"
#include "result.hpp"

namespace crema::cloud {

class PgPool {
 public:
  PgPool(std::string conninfo, size_t size, int statement_timeout_ms);

  // Connects every session now, so a wrong conninfo fails at start-up rather than on the first request.
  Result<Unit> open();
  size_t size() const { return sessions_.size(); }

  class Lease {
   public:
    Lease(PgPool& pool, PgSession* session) : pool_(&pool), session_(session) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), session_(std::exchange(other.session_, nullptr)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (session_ != nullptr) pool_->give_back(session_);
    }
    PgSession& operator*() const { return *session_; }
    PgSession* operator->() const { return session_; }

   private:
    PgPool* pool_;
    PgSession* session_;
  };

  Lease acquire();

 private:
  void give_back(PgSession* session);

  std::vector<std::unique_ptr<PgSession>> sessions_;
  std::vector<PgSession*> idle_;
  std::mutex mutex_;
  std::condition_variable available_;
};

}  // namespace crema::cloud
